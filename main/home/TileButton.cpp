/*
 * Draws a card with an icon bubble on the left and up to three stacked texts on the right, and
 * tells the layout how tall that card must be. The height depends on the width, because the texts
 * wrap. heightForWidth and paintContent measure the same texts separately, so fonts, line limits
 * and gaps must be changed in both together.
 */
#include "home/TileButton.h"

#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "home/IconBubble.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The card sits inside the widget with room for its shadow.
constexpr double kSide = 2, kTop = 1, kBottom = 4;
constexpr double kPad = 12, kBubble = 40, kGap = 12, kMinCard = 78;

}  // namespace

TileButton::TileButton(QString icon, QString title, QString subtitle,
                       std::optional<QString> trailing, QWidget* parent)
    : PressStyle(true, parent),
      icon_(std::move(icon)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      trailing_(std::move(trailing)) {
    setAccessibleName(title_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag in the policy, layouts would not ask heightForWidth for the wrapped
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TileButton::sizeHint() const {
    return {260, heightForWidth(260)};
}

QSize TileButton::minimumSizeHint() const {
    return {10, int(kMinCard + kTop + kBottom)};
}

int TileButton::heightForWidth(int width) const {
    // What is left for text beside the bubble: a width of 260 gives 260 - 4 - 24 - 40 - 12 = 180.
    const double textW = width - 2 * kSide - 2 * kPad - kBubble - kGap;
    double h = HomeKit::textHeight(title_, PanelKit::font(14, QFont::DemiBold), textW, 2);
    if (!subtitle_.isEmpty()) h += 2 + HomeKit::textHeight(subtitle_, PanelKit::font(12), textW, 3);
    if (trailing_) h += 2 + HomeKit::textHeight(*trailing_, PanelKit::font(11), textW, 1);
    // The content is at least as tall as the bubble. Texts 30 high give 40 + 24 = 64, raised to
    // 78; texts 60 high give 84, and the shadow room makes it 89.
    const double card = std::max(kMinCard, std::max(h, kBubble) + 2 * kPad);
    return int(std::ceil(card + kTop + kBottom));
}

void TileButton::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QRectF card = rect.adjusted(kSide, kTop, -kSide, -kBottom);
    CardBackground::paint(p, card, hovered(), Palette::card().resolve(d), d);

    const QRectF bubble(card.left() + kPad, card.center().y() - kBubble / 2, kBubble, kBubble);
    IconBubble::paint(p, bubble, icon_, Palette::accentSoft().resolve(d), d);

    const double left = bubble.right() + kGap;
    const double textW = card.right() - kPad - left;
    const QFont titleFont = PanelKit::font(14, QFont::DemiBold);
    const QFont subFont = PanelKit::font(12);
    const QFont hintFont = PanelKit::font(11);
    double h = HomeKit::textHeight(title_, titleFont, textW, 2);
    const double subH = subtitle_.isEmpty() ? 0 : HomeKit::textHeight(subtitle_, subFont, textW, 3);
    const double hintH = trailing_ ? HomeKit::textHeight(*trailing_, hintFont, textW, 1) : 0;
    // An absent text adds neither its height nor its gap of 2, so the rest stays centred in the
    // card.
    h += (subH > 0 ? 2 + subH : 0) + (hintH > 0 ? 2 + hintH : 0);
    double y = card.center().y() - h / 2;
    y += HomeKit::drawText(p, QRectF(left, y, textW, card.height()), title_, titleFont,
                           Palette::ink().resolve(d), 2);
    // From here y is the bottom of the text drawn last, and each further text starts 2 below it.
    if (subH > 0) {
        y += 2 + HomeKit::drawText(p, QRectF(left, y + 2, textW, card.height()), subtitle_, subFont,
                                   Palette::muted().resolve(d), 3);
    }
    if (hintH > 0) {
        HomeKit::drawText(p, QRectF(left, y + 2, textW, card.height()), *trailing_, hintFont,
                          Palette::accent().resolve(d), 1);
    }
}
