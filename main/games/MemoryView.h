#pragma once

#include "games/GameMotion.h"
#include "games/GameStore.h"
#include "games/Side.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

class Cheer;
class GameLabel;
class GamePill;
class ScoreLine;
class TurnHint;

// One memory card, 78 × 92: face down a white heart on a rose gradient,
// face up its panda pose on paper, outlined in the colour of whoever
// matched it.
class MemoryCard : public QAbstractButton {
    Q_OBJECT
  public:
    explicit MemoryCard(QWidget* parent = nullptr);

    bool faceUp() const { return faceUp_; }
    std::optional<Side> owner() const { return owner_; }
    int face() const { return face_; }
    // `animated` false turns the card at once (the screen was just built).
    void set(int face, bool faceUp, std::optional<Side> owner, bool animated);
    // The outline: width, and the side whose colour it has (none: the line colour).
    double outlineWidth() const { return owner_ ? 2.5 : 1; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int face_ = -1;
    bool faceUp_ = false;
    std::optional<Side> owner_;
    GameMotion turn_;  // 0 face down, 1 face up
    QImage scaled_;    // the picture at its shown size
    int scaledFace_ = -1;
};

// The memory-cards screen for one side: status, score, the twelve cards in
// four columns, then the cheer and "Yeni oyun" when the game is over, else
// the turn hint.
class MemoryView : public QWidget {
    Q_OBJECT
  public:
    explicit MemoryView(Side side, GameStore& store = GameStore::shared(),
                        QWidget* parent = nullptr);

    MemoryCard* card(int position) const { return cards_.value(position); }
    int cardCount() const { return int(cards_.size()); }
    GameLabel* status() const { return status_; }
    ScoreLine* score() const { return score_; }
    Cheer* cheer() const { return cheer_; }
    GamePill* newGame() const { return newGame_; }
    TurnHint* hint() const { return hint_; }

  private:
    void refresh(bool animated);

    Side side_;
    GameStore& store_;
    QWidget* grid_;
    QList<MemoryCard*> cards_;
    GameLabel* status_;
    ScoreLine* score_;
    Cheer* cheer_;
    GamePill* newGame_;
    TurnHint* hint_;
};
