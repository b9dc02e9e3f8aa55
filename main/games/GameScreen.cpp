/*
 * Builds one game's screen from top to bottom: the back button, a heading, and the view that plays
 * the game. Everything is set up in the constructor for a single kind and side, so showing another
 * game takes a new GameScreen. The store is only passed on to the game's view.
 */
#include "games/GameScreen.h"

#include "games/DailyView.h"
#include "games/DrawView.h"
#include "games/GameLabel.h"
#include "games/GameLinkButton.h"
#include "games/MemoryView.h"
#include "games/QuizView.h"
#include "games/XOXView.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"
#include "stage/Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

GameScreen::GameScreen(GameKind kind, Side side, std::function<void()> back, GameStore& store,
                       QWidget* parent)
    : QWidget(parent), kind_(kind) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    back_ = new GameLinkButton(T("Oyunlar"), 13, Palette::accent(), this);
    back_->setSymbol("chevron.left", 12);
    // The callback may be empty, in which case a click does nothing.
    connect(back_, &QAbstractButton::clicked, this, [back = std::move(back)] {
        if (back) back();
    });
    column->addWidget(back_, 0, Qt::AlignLeft);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new AppIcon(GameKinds::icon(kind), 36, this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* title = new GameLabel(20, QFont::Bold, Palette::ink(), this);
    title->setText(GameKinds::title(kind));
    names->addWidget(title);
    auto* subtitle = new GameLabel(12, QFont::Normal, Palette::muted(), this);
    subtitle->setText(GameKinds::subtitle(kind));
    names->addWidget(subtitle);
    // The stretch gives the names the width that the icon leaves.
    heading->addLayout(names, 1);
    column->addLayout(heading);

    // A new kind needs its own case here: game_ has no initial value and goes into the layout
    // right after the switch.
    switch (kind) {
        case GameKind::xox:
            game_ = new XOXView(side, store, this);
            break;
        case GameKind::daily:
            game_ = new DailyView(side, store, this);
            break;
        case GameKind::quiz:
            game_ = new QuizView(side, store, this);
            break;
        case GameKind::draw:
            game_ = new DrawView(side, store, this);
            break;
        case GameKind::memory:
            game_ = new MemoryView(side, store, this);
            break;
    }
    column->addWidget(game_);
    // Takes up spare height, so that the content stays at the top.
    column->addStretch(1);
}
