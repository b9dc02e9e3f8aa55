/*
 * Shows a score as three centred texts, drawn by hand so that each can have its own colour.
 * texts() and owners() must keep the same length and order, because paintEvent() pairs them by
 * index. sizeHint() and paintEvent() measure the same texts with the same font and gaps.
 */
#include "games/ScoreLine.h"

#include "games/GameColors.h"
#include "games/GameStore.h"
#include "platform/Lang.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSpacing = 10;

}  // namespace

ScoreLine::ScoreLine(Side side, QWidget* parent) : QWidget(parent), side_(side) {
    setFont(PanelKit::font(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScoreLine::setScores(qint64 me, qint64 partner) {
    if (me == me_ && partner == partner_) return;
    me_ = me;
    partner_ = partner;
    // The width depends on the digits, so going from 9 to 10 needs a new layout as well as a
    // repaint.
    updateGeometry();
    update();
}

QStringList ScoreLine::texts() const {
    // With me_ 3 and partner_ 1, the view of Side::me starts with 3 and that of Side::partner with
    // 1.
    const qint64 own = side_ == Side::me ? me_ : partner_;
    const qint64 other = side_ == Side::me ? partner_ : me_;
    const Side otherSide = Sides::other(side_);
    return {T("Sen %@", QString::number(own)), QString::fromUtf8("—"),
            QString::number(other) + " " + GameStore::name(otherSide, side_)};
}

QList<std::optional<Side>> ScoreLine::owners() const {
    return {side_, std::nullopt, Sides::other(side_)};
}

QSize ScoreLine::sizeHint() const {
    const QFontMetricsF m(font());
    double width = 0;
    for (const QString& text : texts()) width += m.horizontalAdvance(text);
    return {int(std::ceil(width + 2 * kSpacing)) + 2, int(std::ceil(m.height()))};
}

void ScoreLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    const QFontMetricsF m(font());
    const QStringList parts = texts();
    const QList<std::optional<Side>> sides = owners();
    double width = 2 * kSpacing;
    for (const QString& text : parts) width += m.horizontalAdvance(text);
    // When the widget is narrower than the texts, the row starts at the left edge instead of at a
    // negative x.
    double x = std::max(0.0, (this->width() - width) / 2);
    for (int i = 0; i < parts.size(); ++i) {
        p.setPen(sides[i] ? GameColors::of(*sides[i]).on(this) : Palette::muted().on(this));
        const double w = m.horizontalAdvance(parts[i]);
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
        x += w + kSpacing;
    }
}
