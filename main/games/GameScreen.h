#pragma once

#include "games/GameKind.h"
#include "games/GameStore.h"
#include "games/Side.h"

#include <QWidget>

#include <functional>

class GameLinkButton;

// The frame of one game's screen: the way back to the games, the game's
// icon, title and subtitle, and the game's own view for a side.
class GameScreen : public QWidget {
    Q_OBJECT
  public:
    GameScreen(GameKind kind, Side side, std::function<void()> back,
               GameStore& store = GameStore::shared(), QWidget* parent = nullptr);

    GameKind kind() const { return kind_; }
    GameLinkButton* backButton() const { return back_; }
    // The game's own view (XOXView, DailyView, QuizView, DrawView or MemoryView).
    QWidget* game() const { return game_; }

  private:
    GameKind kind_;
    GameLinkButton* back_;
    QWidget* game_;
};
