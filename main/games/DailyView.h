#pragma once

#include "games/GameStore.h"
#include "games/Side.h"

#include <QWidget>

class AnswerBubble;
class AnswerField;
class GameLabel;
class GameLinkButton;
class GamePill;

// The daily-question screen for one side: the question on a card, then
// either the answer field, this side's sealed answer, or both answers once
// both are in. The other side's answer never shows before that.
class DailyView : public QWidget {
    Q_OBJECT
  public:
    explicit DailyView(Side side, GameStore& store = GameStore::shared(),
                       QWidget* parent = nullptr);

    enum class Phase { answering, waiting, revealed };
    Phase phase() const;

    GameLabel* question() const { return question_; }
    AnswerBubble* ownBubble() const { return own_; }
    AnswerBubble* otherBubble() const { return other_; }
    GameLabel* lockLine() const { return lock_; }
    GameLabel* answeredLine() const { return answered_; }
    AnswerField* field() const { return field_; }
    GamePill* send() const { return send_; }
    GameLinkButton* skip() const { return skip_; }
    GamePill* another() const { return another_; }

    // Sends what the field holds, as typed, and empties the field.
    void sendDraft();

  private:
    void refresh();

    Side side_;
    GameStore& store_;
    GameLabel* question_;
    AnswerBubble* own_;
    AnswerBubble* other_;
    GameLabel* lock_;
    GameLabel* answered_;
    AnswerField* field_;
    QWidget* sendRow_;
    GamePill* send_;
    GameLinkButton* skip_;
    GamePill* another_;
};
