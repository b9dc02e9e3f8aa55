/*
 * Measures and paints text with an optional symbol in front of it. Setters store a value and ask
 * for a repaint, a new layout or both, and paintEvent() works the rest out afresh from the
 * members. Measuring and painting share symbolSide(), textWidthFor() and flags(), so the size
 * reported to a layout fits what is drawn; a change to one of these affects both.
 */
#include "games/GameLabel.h"

#include "stage/AppIcons.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSymbolGap = 5;
constexpr double kTall = 100000;

}  // namespace

GameLabel::GameLabel(double size, QFont::Weight weight, const DynamicColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFont(PanelKit::font(size, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GameLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void GameLabel::setColor(const DynamicColor& color) {
    color_ = color;
    update();
}

void GameLabel::setSymbol(const QString& systemName) {
    symbol_ = systemName;
    updateGeometry();
    update();
}

void GameLabel::setCentred(bool centred) {
    centred_ = centred;
    update();
}

void GameLabel::setWordWrap(bool wrap) {
    wrap_ = wrap;
    // Works on a copy of the policy so that its other settings survive, and keeps its flag in step
    // with hasHeightForWidth(), which answers from wrap_.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

double GameLabel::symbolSide() const {
    return symbol_.isEmpty() ? 0 : QFontMetricsF(font()).height() * 0.9;
}

double GameLabel::textWidthFor(double width) const {
    const double lead = symbol_.isEmpty() ? 0 : symbolSide() + kSymbolGap;
    // At least 1, so that a label narrower than its symbol still gives measuring and eliding a
    // positive width.
    return std::max(1.0, width - lead);
}

int GameLabel::flags() const {
    return (centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop |
           (wrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize GameLabel::sizeHint() const {
    const QFontMetricsF m(font());
    const double lead = symbol_.isEmpty() ? 0 : symbolSide() + kSymbolGap;
    const QRectF natural = m.boundingRect(QRectF(0, 0, kTall, kTall), flags(), text_);
    // Rounding up and adding one spare point keeps a fractional text width from being elided or
    // wrapped at the label's own preferred size.
    const int width = int(std::ceil(natural.width() + lead)) + 1;
    if (wrap_) return {width, heightForWidth(width)};
    return {width, int(std::ceil(m.height()))};
}

QSize GameLabel::minimumSizeHint() const {
    if (!wrap_) return {std::min(sizeHint().width(), 40), sizeHint().height()};
    return {40, heightForWidth(40)};
}

int GameLabel::heightForWidth(int width) const {
    const QFontMetricsF m(font());
    // Empty text gives a wrapped label height 0, while an unwrapped one still gets a line's height
    // from sizeHint().
    if (!wrap_ || text_.isEmpty()) return text_.isEmpty() ? 0 : int(std::ceil(m.height()));
    const QRectF r = m.boundingRect(QRectF(0, 0, textWidthFor(width), kTall), flags(), text_);
    return int(std::ceil(std::max(r.height(), m.height())));
}

void GameLabel::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = color_.on(this);
    const QFontMetricsF m(font());
    const double available = textWidthFor(width());
    QString shown = text_;
    if (!wrap_) shown = m.elidedText(text_, Qt::ElideRight, available);
    // Measured after eliding, so that centring uses the text really shown.
    const QRectF block = m.boundingRect(QRectF(0, 0, available, kTall), flags(), shown);
    const double textWidth = std::min(available, std::ceil(block.width()) + 1);
    const double lead = symbol_.isEmpty() ? 0 : symbolSide() + kSymbolGap;
    // Symbol and text are centred as one block: in a width of 200 with a lead of 20 and a text
    // width of 80, x is 50 and the text starts at 70.
    const double x = centred_ ? std::max(0.0, (width() - lead - textWidth) / 2) : 0;
    if (!symbol_.isEmpty()) {
        const double side = symbolSide();
        const QRectF square(x, (m.height() - side) / 2, side, side);
        // A bare symbol is drawn at 0.8 of the square it gets; an icon fills it.
        const double grow = AppIcons::hasIcon(symbol_) ? 0 : side * 0.125;
        AppIcons::paint(p, square.adjusted(-grow, -grow, grow, grow), symbol_, color, color);
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(x + lead, 0, textWidth, height()), flags(), shown);
}
