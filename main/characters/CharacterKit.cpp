/*
 * Provides the shared look of the character windows: labels, page sizing, rounded boxes, a tick,
 * buttons and cards. The widgets paint themselves through roundedRect and ask the palette for
 * colours at paint time. Button's size hint, fit test and painting use the same margins and logo
 * space, so a change to one of them has to be made in the others.
 */
#include "characters/CharacterKit.h"

#include "stage/AppIcons.h"
#include "stage/PanelKit.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace CharacterKit {

// A width of 0 or less leaves the label without a wrapping width.
QLabel* label(const QString& text, double size, QFont::Weight weight, const DynamicColor& color,
              bool dark, int width, Qt::Alignment align) {
    QLabel* l = PanelKit::label(text, size, weight, color, dark);
    l->setAlignment(align);
    if (width > 0) PanelKit::fitWrapped(l, width);
    return l;
}

// The order matters: a layout leaves hidden widgets out of its size hint, so the page is shown and
// the layout activated before the height is read and fixed.
void showPage(QWidget* view, QLayout* column, QWidget* page) {
    column->addWidget(page);
    page->show();
    column->activate();
    view->setFixedHeight(column->sizeHint().height());
}

void roundedRect(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                 const QColor& stroke, double strokeWidth) {
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the stroke on each side to keep the
    // line inside r. With a stroke of 1, a 100 by 40 box is drawn as 99 by 39, starting at 0.5.
    const QRectF inner =
        r.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    p.setPen(strokeWidth > 0 ? QPen(stroke, strokeWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(inner, radius, radius);
}

// The points are fractions of the box: in a 20 by 20 box at the origin the line runs from (0, 11)
// through (7.6, 18) to (20, 2.4). The painter's state is saved, so the white pen does not leak to
// the caller.
void tick(QPainter& p, const QRectF& box, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(box.left(), box.top() + box.height() * 0.55));
    path.lineTo(box.left() + box.width() * 0.38, box.bottom() - box.height() * 0.1);
    path.lineTo(box.right(), box.top() + box.height() * 0.12);
    p.drawPath(path);
    p.restore();
}

Button::Button(Look look, const QString& title, double size, QWidget* parent)
    : QAbstractButton(parent), look_(look), size_(size), color_(&Palette::accent()) {
    setText(title);
    setFont(PanelKit::font(size, look == Look::text ? QFont::Normal : QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
}

QSize Button::sizeHint() const {
    const QFontMetrics m(font());
    // The 30 is the logo's 22 plus a gap of 8, as in paintEvent.
    const int width = m.horizontalAdvance(text()) + (logo_ ? 30 : 0);
    switch (look_) {
        case Look::filled:
            return {width + 32, 44};
        case Look::wide:
            return {width + 24, 52};
        case Look::text:
            return {width + 4, m.height() + 4};
    }
    return {};
}

// A wide button may wrap to two lines, hence the limit of under three line heights. The 16 taken
// off are the 8 on each side in paintEvent, and the width test catches a single word too long to
// wrap. The other looks need their full hint, with 1 pixel of tolerance.
bool Button::fits() const {
    if (look_ != Look::wide) return sizeHint().width() <= width() + 1;
    const QFontMetrics m(font());
    const QRect room(0, 0, width() - 16, 1000);
    const QRect used = m.boundingRect(room, Qt::TextWordWrap, text());
    return used.height() < 3 * m.lineSpacing() && used.width() <= room.width();
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Set before any drawing, so background, logo and text fade together.
    if (!isEnabled() || dimmed_) p.setOpacity(0.45);
    QColor ink = Palette::ink().on(this);
    if (look_ == Look::filled) {
        QColor fill = Palette::accent().on(this);
        if (isDown()) fill = fill.darker(110);
        roundedRect(p, r, 12, fill);
        ink = Qt::white;
    } else if (look_ == Look::wide) {
        roundedRect(p, r, 12, Palette::card().on(this), Palette::line().on(this), 1);
        if (isDown()) roundedRect(p, r, 12, QColor(0, 0, 0, 20));
    } else {
        ink = color_->on(this);
        if (isDown()) ink = ink.darker(120);
    }
    p.setFont(font());
    if (look_ == Look::wide) {
        // Two halves of a row may need two lines in long-worded languages.
        p.setPen(ink);
        p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    const QFontMetricsF m(font());
    const double textWidth = m.horizontalAdvance(text());
    double x = r.center().x() - textWidth / 2;
    if (logo_) {
        const double total = 22 + 8 + textWidth;
        // Logo and text are centred as one block: in a button 200 wide with a text of 70, the
        // total is 100, the logo starts at 50 and the text at 80.
        x = r.center().x() - total / 2;
        AppIcons::paint(p, QRectF(x, r.center().y() - 11, 22, 22), "app_logo", Qt::white,
                        Qt::white);
        x += 30;
    }
    p.setPen(ink);
    // The 2 extra units keep rounding from clipping the last letter.
    p.drawText(QRectF(x, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

Card::Card(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    roundedRect(p, QRectF(rect()), radius_, Palette::card().on(this));
}

}  // namespace CharacterKit
