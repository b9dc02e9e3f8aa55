/*
 * Gives the panels their window and their hand-drawn button. PanelFrame either leaves its
 * background to the base window or fills it with one flat palette colour, as chosen at
 * construction. PanelButton's setters store a value and ask for a repaint, and its paintEvent()
 * derives the colours from style, tint, and the enabled and pressed states.
 */
#include "moments/PanelFrame.h"

#include "stage/AppIcons.h"
#include "stage/PanelTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

PanelFrame::PanelFrame(const QString& title, bool dark, bool background)
    : PanelKit::Window(title, dark), background_(background) {
    applyPalette();
    // Qt's automatic fill uses the palette's Window colour, which applyPalette() sets, so it is on
    // just when the base class does not paint the background.
    setAutoFillBackground(!background);
}

void PanelFrame::applyPalette() {
    // Runs first so that the Window colour set below is the one that stays.
    PanelKit::Window::applyPalette();
    QPalette p = palette();
    p.setColor(QPalette::Window, dark() ? QColor(36, 28, 44) : QColor(246, 242, 244));
    setPalette(p);
}

// The size is settled and fixed before centring, which depends on it.
void PanelFrame::fitAndCentre() {
    adjustSize();
    setFixedSize(size());
    centre();
}

void PanelFrame::paintEvent(QPaintEvent* event) {
    if (background_) return PanelKit::Window::paintEvent(event);
    QWidget::paintEvent(event);
}

PanelButton::PanelButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setFont(PanelKit::font(13));
    setCursor(Qt::PointingHandCursor);
}

void PanelButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void PanelButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void PanelButton::setTitle(const QString& title) {
    setText(title);
    update();
}

// A symbol takes a square one line high plus a 6-pixel gap. Around the contents go 12 pixels at
// each side and 6 above and below: a 60 x 16 text with a symbol asks for 106 x 28.
QSize PanelButton::sizeHint() const {
    const QFontMetricsF m(font());
    const double symbol = symbol_.isEmpty() ? 0 : m.height() + 6;
    return {int(std::ceil(m.horizontalAdvance(text()) + symbol)) + 24,
            int(std::ceil(m.height())) + 12};
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    // Half a pixel inwards, the 1-pixel outline falls on whole pixels and is not cut off at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius_, radius_);
    QColor text;
    if (style_ == Style::filled) {
        QColor fill = tint_.isValid() ? tint_ : Palette::accent().on(this);
        if (isDown()) fill = fill.darker(112);
        p.fillPath(path, fill);
        text = Qt::white;
    } else {
        QColor fill = Palette::card().on(this);
        QColor edge = Palette::line().on(this);
        text = Palette::ink().on(this);
        if (tint_.isValid()) {
            fill = tint_;
            fill.setAlphaF(0.18f);
            edge = tint_;
            // A factor under 100 makes darker() lighten: 70 brightens the tint for text on a dark
            // panel, 125 deepens it on a light one.
            text =
                tint_.darker(PanelThemes::appearanceOf(this) == PanelAppearance::dark ? 70 : 125);
        }
        if (isDown()) fill = fill.darker(110);
        p.fillPath(path, fill);
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
    }
    p.setFont(font());
    const QFontMetricsF m(font());
    if (symbol_.isEmpty()) {
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, this->text());
        return;
    }
    // Icon, gap and text are centred as one group: in a 100-pixel button, a 16-pixel icon and 50
    // pixels of text total 72, so the icon starts at 14 and the text at 36.
    const double side = std::round(m.height());
    const double total = side + 6 + m.horizontalAdvance(this->text());
    const double x = (width() - total) / 2;
    // Rendered in device pixels and drawn into a logical square, so it stays sharp: side 16 at
    // ratio 2 asks for 32 pixels.
    const QImage icon = AppIcons::symbol(symbol_, int(side * devicePixelRatioF()), text);
    p.drawImage(QRectF(x, (height() - side) / 2, side, side), icon);
    p.setPen(text);
    p.drawText(QRectF(x + side + 6, 0, width() - x - side - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter, this->text());
}
