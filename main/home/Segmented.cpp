#include "home/Segmented.h"

#include "home/HomeKit.h"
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

QSize Segmented::sizeHint() const {
    double widest = 0;
    for (const QString& t : titles_)
        widest = std::max(widest, HomeKit::textWidth(t, PanelKit::font(12, QFont::DemiBold)));
    return {int(std::ceil((widest + 20) * titles_.size())) + 4, 28};
}

QSize Segmented::minimumSizeHint() const {
    return sizeHint();
}

void Segmented::choose(int index) {
    if (index < 0 || index >= titles_.size()) return;
    selected_ = index;
    update();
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
    if (titles_.isEmpty()) return;
    const double w = (r.width() - 4) / titles_.size();
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF seg(r.left() + 2 + i * w, r.top() + 2, w, r.height() - 4);
        const bool on = i == selected_;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent().resolve(d));
            p.drawRoundedRect(seg, 6, 6);
        }
        p.setFont(PanelKit::font(12, on ? QFont::DemiBold : QFont::Normal));
        p.setPen(on ? QColor(Qt::white) : Palette::ink().resolve(d));
        p.drawText(seg, Qt::AlignCenter,
                   p.fontMetrics().elidedText(titles_[i], Qt::ElideRight, int(seg.width()) - 8));
    }
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    if (titles_.isEmpty() || !rect().contains(event->position().toPoint())) return;
    const double w = double(width()) / titles_.size();
    choose(std::clamp(int(event->position().x() / w), 0, int(titles_.size()) - 1));
}
