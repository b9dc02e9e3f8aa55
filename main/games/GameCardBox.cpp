/*
 * Paints the card background behind its children, keeping room for the shadow.
 */
#include "games/GameCardBox.h"

#include "games/GameLook.h"

#include <QPainter>

GameCardBox::GameCardBox(QWidget* parent) : QWidget(parent) {
    setContentsMargins(GameLook::shadowMargins());
}

void GameCardBox::setHighlight(bool highlight) {
    if (highlight == highlight_) return;
    highlight_ = highlight;
    update();
}

QRectF GameCardBox::cardRect() const {
    // Uses the shadow's margins and not contentsMargins, which DailyView enlarges with padding.
    return QRectF(rect()).marginsRemoved(QMarginsF(GameLook::shadowMargins()));
}

void GameCardBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    GameLook::gameCard(p, cardRect(), highlight_, this);
}
