#pragma once

#include "games/GameKind.h"
#include "games/GameStore.h"
#include "games/Side.h"

#include <QList>
#include <QWidget>

#include <optional>

class GameCard;
class GameScreen;
class QScrollArea;

// The games page for one side: the five games as cards, marked when they
// wait for that side, between a header and a footer its creator supplies;
// or one game's screen, opened from its card, without header and footer.
class GamesHub : public QWidget {
    Q_OBJECT
  public:
    // `top` and `bottom` may be null; the hub takes them over.
    GamesHub(Side side, std::optional<GameKind> initial, QWidget* top = nullptr,
             QWidget* bottom = nullptr, GameStore& store = GameStore::shared(),
             QWidget* parent = nullptr);

    Side side() const { return side_; }
    std::optional<GameKind> selected() const { return selected_; }
    // Opens a game's screen (a new one each time), or the cards for none.
    void select(std::optional<GameKind> kind);

    GameCard* card(GameKind kind) const;
    GameScreen* screen() const { return screen_; }
    QWidget* top() const { return top_; }
    QWidget* bottom() const { return bottom_; }
    QScrollArea* scrollArea() const { return scroll_; }

  private:
    void refresh();

    Side side_;
    GameStore& store_;
    std::optional<GameKind> selected_;
    QScrollArea* scroll_;
    QWidget* cards_;
    QWidget* top_;
    QWidget* bottom_;
    QList<GameCard*> gameCards_;
    QWidget* screenPage_;
    GameScreen* screen_ = nullptr;
};
