#pragma once

#include "games/GameMotion.h"
#include "games/GameStore.h"
#include "games/Side.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class Cheer;
class GameLabel;
class GamePill;
class ScoreLine;
class TurnHint;

// One square of the board: 84 × 84, its mark growing in from the centre
// when placed and shrinking away when the board is cleared.
class XOXCell : public QAbstractButton {
    Q_OBJECT
  public:
    explicit XOXCell(QWidget* parent = nullptr);

    std::optional<Side> mark() const { return mark_; }
    bool onLine() const { return onLine_; }
    // `animated` false shows the mark at once (the screen was just built).
    void setMark(std::optional<Side> mark, bool onLine, bool animated);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Side> mark_;
    std::optional<Side> drawn_;  // the mark on the face, also while it shrinks away
    bool onLine_ = false;
    GameMotion grow_;
};

// The noughts-and-crosses screen for one side: status, score, the board,
// then the cheer and "Yeni oyun" when a game is over, else whose mark this
// side plays and the turn hint. Every move goes to the store.
class XOXView : public QWidget {
    Q_OBJECT
  public:
    explicit XOXView(Side side, GameStore& store = GameStore::shared(), QWidget* parent = nullptr);

    Side side() const { return side_; }
    XOXCell* cell(int index) const { return cells_.value(index); }
    GameLabel* status() const { return status_; }
    ScoreLine* score() const { return score_; }
    Cheer* cheer() const { return cheer_; }
    GamePill* newGame() const { return newGame_; }
    GameLabel* playing() const { return playing_; }
    TurnHint* hint() const { return hint_; }

  private:
    void refresh(bool animated);

    Side side_;
    GameStore& store_;
    QList<XOXCell*> cells_;
    GameLabel* status_;
    ScoreLine* score_;
    Cheer* cheer_;
    GamePill* newGame_;
    GameLabel* playing_;
    TurnHint* hint_;
};
