/*
 * Shows either the grid of game cards or the screen of one chosen game, both inside a single
 * scroll area. select() switches between the two pages: a clicked card calls it with its kind, and
 * a screen's back button calls it with none. The screen is built anew each time, while the cards
 * stay and are brought up to date by refresh() whenever the store reports a change.
 */
#include "games/GamesHub.h"

#include "games/GameCard.h"
#include "games/GameLabel.h"
#include "games/GameScreen.h"
#include "platform/Lang.h"
#include "stage/Palette.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 20;

QString scrollStyle() {
    // A thin handle on no track; its colour is half-transparent grey so that it
    // reads on light and dark panels alike.
    return "QScrollArea { background: transparent; border: none; }"
           "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
           "QScrollBar::handle:vertical { background: rgba(128, 110, 120, 0.45);"
           " border-radius: 3px; min-height: 24px; }"
           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }";
}

}  // namespace

GamesHub::GamesHub(Side side, std::optional<GameKind> initial, QWidget* top, QWidget* bottom,
                   GameStore& store, QWidget* parent)
    : QWidget(parent), side_(side), store_(store), top_(top), bottom_(bottom) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(scrollStyle());
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* pages = new QVBoxLayout(content);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);

    cards_ = new QWidget(content);
    auto* column = new QVBoxLayout(cards_);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(14);
    // `top` and `bottom` are optional; when given they become children of the cards page, so they
    // are hidden along with it and deleted with it.
    if (top_) {
        top_->setParent(cards_);
        column->addWidget(top_);
    }
    auto* heading = new GameLabel(15, QFont::DemiBold, Palette::ink(), cards_);
    heading->setText(T("Oyunlar"));
    column->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12 - 8);  // the cards' shadow margins make up the rest
    // The visible gap is 12 both ways: 4 of spacing plus shadow margins of 4 and 4 across, and 3
    // plus 7 below one card and 2 above the next.
    grid->setVerticalSpacing(12 - 9);
    const QList<GameKind>& kinds = GameKinds::all();
    for (int i = 0; i < kinds.size(); ++i) {
        const GameKind kind = kinds[i];
        auto* card = new GameCard(kind, cards_);
        connect(card, &QAbstractButton::clicked, this, [this, kind] { select(kind); });
        // Two cards to a row, filled from the left: index 3 lands in row 1, column 1.
        grid->addWidget(card, i / 2, i % 2);
        gameCards_ << card;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    if (bottom_) {
        bottom_->setParent(cards_);
        column->addWidget(bottom_);
    }
    column->addStretch(1);
    pages->addWidget(cards_);

    screenPage_ = new QWidget(content);
    auto* screenBox = new QVBoxLayout(screenPage_);
    screenBox->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    pages->addWidget(screenPage_);
    scroll_->setWidget(content);
    // setWidget() gives the content a background; the page shows the panel's.
    content->setAutoFillBackground(false);

    connect(&store_, &GameStore::changed, this, &GamesHub::refresh);
    refresh();
    select(initial);
}

GameCard* GamesHub::card(GameKind kind) const {
    // Relies on gameCards_ having been filled in the order of GameKinds::all(). A kind not in that
    // list gives index -1, for which value() returns a null pointer.
    return gameCards_.value(int(GameKinds::all().indexOf(kind)));
}

void GamesHub::select(std::optional<GameKind> kind) {
    selected_ = kind;
    if (screen_) {
        screen_->hide();
        // The call can come from the screen's own back button, so deleting it at once would
        // destroy the button in the middle of its click. It is hidden first because it lives on
        // until control returns to the event loop.
        screen_->deleteLater();
        screen_ = nullptr;
    }
    if (kind) {
        screen_ = new GameScreen(
            *kind, side_, [this] { select(std::nullopt); }, store_, screenPage_);
        screenPage_->layout()->addWidget(screen_);
    }
    // Exactly one of the two pages is visible after this.
    cards_->setVisible(!kind);
    screenPage_->setVisible(kind.has_value());
    // Both pages share the scroll bar, so without this a new page would open at the old one's
    // position.
    scroll_->verticalScrollBar()->setValue(0);
}

void GamesHub::refresh() {
    // The waiting list once per change, not once per card.
    const QList<GameKind> waiting = store_.needsYou(side_);
    for (GameCard* card : gameCards_)
        card->set(store_.status(card->kind(), side_), waiting.contains(card->kind()));
}
