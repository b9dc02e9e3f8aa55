/*
 * Paints a game as a clickable card and tells the layout how much room it needs. set stores the
 * status and the highlight, from which both the size methods and paintEvent derive the text
 * column. paintEvent repeats the arithmetic of textWidth on the real rectangle and shares
 * statusHeight with it, so the two must change together or the text will no longer fit the height
 * asked for.
 */
#include "games/GameCard.h"

#include "games/GameLook.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kIcon = 38;
constexpr double kPad = 12;
constexpr double kGap = 12;
constexpr double kDot = 8;
constexpr double kMinHeight = 64;

QFont titleFont() {
    return PanelKit::font(14, QFont::DemiBold);
}

QFont statusFont(bool highlight) {
    return PanelKit::font(12, highlight ? QFont::DemiBold : QFont::Normal);
}

}  // namespace

GameCard::GameCard(GameKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setText(GameKinds::title(kind));
    setToolTip(GameKinds::subtitle(kind));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Grows to the height of a taller card beside it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GameCard::set(const QString& status, bool highlight) {
    if (status == status_ && highlight == highlight_) return;
    status_ = status;
    highlight_ = highlight;
    // A repaint alone is not enough: a longer status, or the room taken by the dot, can wrap the
    // text and change the height.
    updateGeometry();
    update();
}

QSize GameCard::sizeHint() const {
    const QMargins m = GameLook::shadowMargins();
    // Measured in the bolder status font and with room for the dot even when not highlighted, so
    // the preferred width does not jump when the highlight changes.
    const double words = std::max(QFontMetricsF(titleFont()).horizontalAdvance(text()),
                                  QFontMetricsF(statusFont(true)).horizontalAdvance(status_));
    const int width =
        int(std::ceil(2 * kPad + kIcon + 2 * kGap + words + kDot)) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize GameCard::minimumSizeHint() const {
    return {160, heightForWidth(160)};
}

double GameCard::textWidth(double width) const {
    const QMargins m = GameLook::shadowMargins();
    const double inner = width - m.left() - m.right() - 2 * kPad;
    // For a card 200 wide without its shadow, 176 remain inside the padding and 126 beside the
    // icon, or 106 when the dot is shown. The floor of 1 keeps very narrow cards from giving a
    // negative width.
    return std::max(1.0, inner - kIcon - kGap - (highlight_ ? kDot + kGap : 0));
}

double GameCard::statusHeight(double width) const {
    // Measured, not counted in line spacings: a fallback font (CJK) sets
    // taller lines than the system font's metrics say.
    const QFontMetricsF m(statusFont(highlight_));
    // "Ag" gives an empty status the height of a line, while status_ itself brings in any fallback
    // font.
    const double line = m.boundingRect(QRectF(0, 0, 100000, 1000), 0, status_ + "Ag").height();
    const double needed =
        m.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, status_).height();
    // With a line of 15 the result lies between 15 and 31, so a long status cannot stretch the
    // card further.
    return std::clamp(needed, line, 2 * line + 1);
}

int GameCard::heightForWidth(int width) const {
    const QMargins m = GameLook::shadowMargins();
    const QFontMetricsF title(titleFont());
    const double block = title.height() + 2 + statusHeight(textWidth(width));
    // A title of 17 and a status of 15 make 34, or 58 with padding, which is raised to 64; a
    // status of 30 gives 73.
    return int(std::ceil(std::max(kMinHeight, block + 2 * kPad))) + m.top() + m.bottom();
}

void GameCard::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void GameCard::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void GameCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(GameLook::shadowMargins()));
    GameLook::gameCard(p, card, hover_ || highlight_, this);

    const QRectF inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QColor accent = Palette::accent().on(this);
    AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon),
                    GameKinds::icon(kind_), accent, accent);

    double right = inner.right();
    if (highlight_) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QRectF(right - kDot, inner.center().y() - kDot / 2, kDot, kDot));
        // The dot's room is taken off before the text width is computed, so the text cannot run
        // under it.
        right -= kDot + kGap;
    }
    const double left = inner.left() + kIcon + kGap;
    const double width = std::max(1.0, right - left);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF statusMetrics(statusFont(highlight_));
    const double shownHeight = statusHeight(width);
    const double block = titleMetrics.height() + 2 + shownHeight;
    // Centred as a block, so the text stays level with the icon when a taller neighbour stretches
    // the card.
    const double top = inner.center().y() - block / 2;
    p.setFont(titleFont());
    p.setPen(Palette::ink().on(this));
    p.drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(text(), Qt::ElideRight, width));
    p.setFont(statusFont(highlight_));
    p.setPen(highlight_ ? accent : Palette::muted().on(this));
    p.drawText(QRectF(left, top + titleMetrics.height() + 2, width, shownHeight),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, status_);
}
