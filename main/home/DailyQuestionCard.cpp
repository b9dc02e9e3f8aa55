/*
 * Shows the question of the day with its status, read from the shared GameStore on each paint
 * rather than kept in the card. The height follows the text: fitHeight() measures the three lines
 * at the present width, and paintContent() draws them with the same fonts, gaps and line limits. A
 * change to the layout in one has to be made in the other. A store change or a resize triggers the
 * measuring.
 */
#include "home/DailyQuestionCard.h"

#include "games/GameStore.h"
#include "games/Side.h"
#include "home/HomeKit.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

DailyQuestionCard::DailyQuestionCard(QWidget* parent) : PressStyle(false, parent) {
    setAccessibleName(T("Günün sorusu"));
    setFixedHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A new question can need another height, while a new status or highlight may change the look
    // alone, so the repaint is asked for in either case.
    connect(&GameStore::shared(), &GameStore::changed, this, [this] {
        fitHeight();
        update();
    });
}

namespace {

// Shared by measuring and painting, so that both arrive at the same text width.
constexpr double kPadX = 16, kPadY = 12, kIcon = 34;

QFont labelFont() {
    return PanelKit::font(11, QFont::DemiBold);
}
QFont questionFont() {
    return PanelKit::font(14, QFont::DemiBold);
}
QFont statusFont() {
    return PanelKit::font(12, QFont::DemiBold);
}

}  // namespace

void DailyQuestionCard::resizeEvent(QResizeEvent* event) {
    PressStyle::resizeEvent(event);
    fitHeight();
}

void DailyQuestionCard::fitHeight() {
    // What paintContent() leaves for text: the border's two halves, the padding, the icon with its
    // gap of 12, and the chevron of 11 with its gap of 8 come off. A width of 460 leaves 362.
    const double w = width() - 1 - 2 * kPadX - kIcon - 12 - 11 - 8;
    // Too narrow for any text, so the height stays as it is.
    if (w <= 0) return;
    const GameStore& games = GameStore::shared();
    const double h =
        HomeKit::textHeight(T("Günün sorusu"), labelFont(), w, 1) + 2 +
        HomeKit::textHeight(T(games.state().daily.question()), questionFont(), w, 2) + 2 +
        HomeKit::textHeight(games.status(GameKind::daily, Side::me), statusFont(), w, 1);
    const int needed = std::max(76, int(std::ceil(h + 2 * kPadY + 1)));
    // Setting the height brings another resizeEvent() and so another call here. The height depends
    // on the width and the texts, so the second pass finds nothing to change and the calls end.
    if (needed != height()) setFixedHeight(needed);
}

bool DailyQuestionCard::highlighted() const {
    return GameStore::shared().needsYou(Side::me).contains(GameKind::daily);
}

void DailyQuestionCard::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const bool on = highlighted();
    // Half a point in, so the 1-point outline falls wholly inside the rectangle.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(on ? Palette::accentSoft().resolve(d) : Palette::card().resolve(d));
    p.setPen(QPen(on ? Palette::accent().resolve(d) : Palette::line().resolve(d), 1));
    p.drawRoundedRect(box, 14, 14);
    const QRectF inner = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QColor accent = Palette::accent().resolve(d);
    const QColor muted = Palette::muted().resolve(d);
    // The game's own icon once the games bring it.
    const QString game = GameKinds::icon(GameKind::daily);
    const QString icon = AppIcons::hasIcon(game) ? game : "calendar";
    AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon), icon,
                    accent, accent);
    AppIcons::paint(p, QRectF(inner.right() - 11, inner.center().y() - 5.5, 11, 11),
                    "chevron.right", muted, muted);
    const double left = inner.left() + kIcon + 12;
    const double w = inner.right() - 11 - 8 - left;
    const GameStore& games = GameStore::shared();
    double y = inner.top();
    // Each line starts where the one above really ended, so a question of one line pulls the
    // status up.
    y += 2 + HomeKit::drawText(p, QRectF(left, y, w, 16), T("Günün sorusu"), labelFont(), muted, 1);
    y += 2 + HomeKit::drawText(p, QRectF(left, y, w, 40), T(games.state().daily.question()),
                               questionFont(), Palette::ink().resolve(d), 2);
    HomeKit::drawText(p, QRectF(left, y, w, 18), games.status(GameKind::daily, Side::me),
                      statusFont(), on ? accent : muted, 1);
}
