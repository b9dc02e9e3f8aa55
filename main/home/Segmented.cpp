/*
 * Draws a row of titles and turns a click into an index. segments() works out the boxes afresh
 * from the titles and the width, and both painting and hit testing use it, so a click lands on the
 * segment that is seen there. A click ends in choose(), which stores the index, asks for a repaint
 * and then tells onChoose.
 */
#include "home/Segmented.h"

#include "home/HomeKit.h"
#include "stage/Fit.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

Segmented::Segmented(QStringList titles, int selected, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)), selected_(selected) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
}

namespace {

constexpr double kPad = 20;

// Measured in the chosen title's heavier font for the other titles too, so the boxes do not move
// when the choice changes.
double titleWidth(const QString& title) {
    return HomeKit::textWidth(title, PanelKit::font(12, QFont::DemiBold));
}

}  // namespace

QSize Segmented::sizeHint() const {
    double widest = 0;
    for (const QString& t : titles_) widest = std::max(widest, titleWidth(t));
    return {int(std::ceil((widest + kPad) * titles_.size())) + 4, 28};
}

QSize Segmented::minimumSizeHint() const {
    double sum = 0;
    for (const QString& t : titles_) sum += titleWidth(t) + kPad;
    return {int(std::ceil(sum)) + 4, 28};
}

// With needs of 60, 80 and 160 at width 335, inner is 330 and an equal share is 110. 160 exceeds
// that, so each segment gets its need plus (330 - 300) / 3 = 10, which makes 70, 90 and 170. With
// no room to share out, extra is 0.
QList<QRectF> Segmented::segments(double width) const {
    QList<QRectF> out;
    if (titles_.isEmpty()) return out;
    const double inner = width - 5;  // inside the 0.5 px border line and 2 px padding
    const double equal = inner / titles_.size();
    QList<double> widths;
    double need = 0;
    for (const QString& t : titles_) {
        widths << titleWidth(t) + kPad;
        need += widths.last();
    }
    bool allFit = true;
    for (double w : widths) allFit = allFit && w <= equal;
    const double extra = std::max(0.0, inner - need) / titles_.size();
    double x = 2.5;
    for (double w : widths) {
        const double each = allFit ? equal : w + extra;
        out << QRectF(x, 2.5, each, 23);
        x += each;
    }
    return out;
}

void Segmented::choose(int index) {
    if (index < 0 || index >= titles_.size()) return;
    selected_ = index;
    update();
    // Called last, when the index is already stored, and also when the chosen segment is picked
    // again.
    if (onChoose) onChoose(index);
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::line().resolve(d), 1));
    p.setBrush(Palette::card().resolve(d));
    p.drawRoundedRect(r, 8, 8);
    const QList<QRectF> boxes = segments(width());
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF seg = boxes[i];
        const bool on = i == selected_;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent().resolve(d));
            p.drawRoundedRect(seg, 6, 6);
        }
        p.setFont(PanelKit::font(12, on ? QFont::DemiBold : QFont::Normal));
        p.setPen(on ? QColor(Qt::white) : Palette::ink().resolve(d));
        const QString shown =
            p.fontMetrics().elidedText(titles_[i], Qt::ElideRight, int(seg.width()) - 8);
        if (shown != titles_[i]) Fit::noteElided(titles_[i]);
        p.drawText(seg, Qt::AlignCenter, shown);
    }
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    if (titles_.isEmpty() || !rect().contains(event->position().toPoint())) return;
    const QList<QRectF> boxes = segments(width());
    // A release in the left padding counts for the first segment, and one past the last box for
    // the last.
    int index = 0;
    while (index + 1 < boxes.size() && event->position().x() >= boxes[index + 1].left()) ++index;
    choose(index);
}
