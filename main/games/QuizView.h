#pragma once

#include "games/GameStore.h"
#include "games/Side.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class Cheer;
class GameLabel;
class GamePill;

// One answer of the quiz: tinted and tagged "Sen" in the viewer's colour
// when it is their pick, tagged with the other's name once both picked.
class QuizOption : public QAbstractButton {
    Q_OBJECT
  public:
    explicit QuizOption(Side side, QWidget* parent = nullptr);

    struct Mark {
        QString text;
        Side side;
    };
    void set(const QString& text, bool own, bool others, const QString& otherName);
    bool own() const { return own_; }
    const QList<Mark>& tags() const { return tags_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Side side_;
    bool own_ = false;
    QList<Mark> tags_;
};

// The couple-quiz screen for one side: the question, four options in two
// rows, then the result once both picked, or who is still to pick.
class QuizView : public QWidget {
    Q_OBJECT
  public:
    explicit QuizView(Side side, GameStore& store = GameStore::shared(), QWidget* parent = nullptr);

    GameLabel* question() const { return question_; }
    QuizOption* option(int index) const { return options_.value(index); }
    Cheer* cheer() const { return cheer_; }
    GameLabel* differed() const { return differed_; }
    GameLabel* tally() const { return tally_; }
    GamePill* next() const { return next_; }
    GameLabel* lockLine() const { return lock_; }
    GameLabel* yourTurn() const { return yourTurn_; }

  private:
    void refresh();

    Side side_;
    GameStore& store_;
    GameLabel* question_;
    QList<QuizOption*> options_;
    Cheer* cheer_;
    GameLabel* differed_;
    GameLabel* tally_;
    GamePill* next_;
    GameLabel* lock_;
    GameLabel* yourTurn_;
};
