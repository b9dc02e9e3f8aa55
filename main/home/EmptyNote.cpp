/*
 * Shows an emoji and a text centred on a card whose height depends on its width. heightForWidth()
 * measures what paintEvent() draws, so fonts, line limits and the gap of 8 must stay the same in
 * both.
 */
#include "home/EmptyNote.h"

#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QPainter>

#include <cmath>

namespace {
// The padding inside the card, then the margins outside it, which hold the shadow.
constexpr double kPad = 24, kSide = 2, kTop = 1, kBottom = 4;
}

EmptyNote::EmptyNote(QString emoji, QString text, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), text_(std::move(text)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int EmptyNote::heightForWidth(int width) const {
    // At a width of 400 the text gets 400 - 4 - 48 = 348, the same width `inner` has when
    // painting.
    const double w = width - 2 * kSide - 2 * kPad;
    const double h = HomeKit::textHeight(emoji_, PanelKit::font(34), w, 1) + 8 +
                     HomeKit::textHeight(text_, PanelKit::font(13), w, 4);
    return int(std::ceil(h + 2 * kPad + kTop + kBottom));
}

void EmptyNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
    const QRectF card = QRectF(rect()).adjusted(kSide, kTop, -kSide, -kBottom);
    CardBackground::paint(p, card, false, Palette::card().resolve(d), d);
    const QRectF inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const double used = HomeKit::drawText(p, inner, emoji_, PanelKit::font(34),
                                          Palette::ink().resolve(d), 1, Qt::AlignHCenter);
    // The text starts 8 below the height the emoji really took.
    HomeKit::drawText(p, inner.adjusted(0, used + 8, 0, 0), text_, PanelKit::font(13),
                      Palette::muted().resolve(d), 4, Qt::AlignHCenter);
}
