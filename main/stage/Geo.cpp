#include "stage/Geo.h"

#include "platform/Services.h"
#include "platform/WindowList.h"

#include <QLineF>

#include <algorithm>

namespace {

// QRectF's top() is the smaller y, which in y-up coordinates is the bottom.
double top(const QRectF& r) {
    return r.y() + r.height();
}
double bottom(const QRectF& r) {
    return r.y();
}

// Moves `centre` the least that keeps `reach` (about it) inside `visible`;
// where the screen is too small, the right and top edges win.
QPointF inside(QPointF centre, const QRectF& reach, const QRectF& visible) {
    double x = std::max(centre.x(), visible.left() - reach.left());
    x = std::min(x, visible.right() - reach.right());
    double y = std::max(centre.y(), bottom(visible) - bottom(reach));
    y = std::min(y, top(visible) - top(reach));
    return QPointF(x, y);
}

double overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.isEmpty() ? 0 : common.width() * common.height();
}

// Space left between a card and the window it keeps clear of.
constexpr double kClearGap = 12;

}  // namespace

namespace Geo {

Screen primary() {
    const QList<Screen> screens = Screens::all();
    if (!screens.isEmpty()) return screens.first();
    // No screen at all (a display being reconfigured): a common laptop size
    // keeps every caller's arithmetic finite.
    Screen fallback;
    fallback.name = "none";
    fallback.frame = fallback.visibleFrame = QRectF(0, 0, 1440, 900);
    return fallback;
}

std::optional<Screen> notchScreen() {
    for (const Screen& s : Screens::all()) {
        if (s.safeAreaTop > 0) return s;
    }
    return std::nullopt;
}

Screen cursorScreen() {
    const QPointF p = Screens::cursor();
    for (const Screen& s : Screens::all()) {
        // The pointer's y counts from the top of its pixel: the bottom edge
        // is outside, the top edge inside.
        const QRectF& f = s.frame;
        if (p.x() >= f.left() && p.x() < f.right() && p.y() > f.top() && p.y() <= f.bottom())
            return s;
    }
    return primary();
}

double menuBarHeight(const Screen& s) {
    const double h = top(s.frame) - top(s.visibleFrame);
    return h > 0 ? h : 24;
}

std::optional<QRectF> notchRect(const Screen& s) {
    if (s.safeAreaTop <= 0) return std::nullopt;
    if (!s.auxiliaryTopLeft || !s.auxiliaryTopRight) return std::nullopt;
    const double left = s.auxiliaryTopLeft->width();
    const double right = s.auxiliaryTopRight->width();
    return QRectF(s.frame.x() + left, top(s.frame) - s.safeAreaTop, s.frame.width() - left - right,
                  s.safeAreaTop);
}

double bottomEdge(const Screen& s) {
    return bottom(s.visibleFrame) > bottom(s.frame) + 1 ? bottom(s.visibleFrame) : bottom(s.frame);
}

std::optional<QPointF>& menuBarAnchor() {
    return Services::get<MenuBarAnchor>().point;
}

QPointF heartAnchor(const Screen& s) {
    if (const auto& anchor = Geo::menuBarAnchor()) return *anchor;
    const double x = s.visibleFrame.x() + s.visibleFrame.width() - 200;
    const double h = top(s.frame) - top(s.visibleFrame);
    return QPointF(x, h > 0 ? top(s.frame) - h / 2 : top(s.frame) - 12);
}

std::function<std::optional<QRectF>()>& keepClear() {
    return Services::get<KeepClear>().frame;
}

QPointF readingPoint(const Screen& s, QSizeF card, std::optional<QRectF> reach) {
    const QSizeF half = card / 2;
    const QRectF r = reach.value_or(
        QRectF(-half.width() - 24, -half.height(), card.width() + 48, card.height()));
    const QRectF& v = s.visibleFrame;
    QPointF c = inside(QPointF(heartAnchor(s).x(), top(v) - 28 - half.height()), r, v);

    const std::optional<QRectF> clear = keepClear() ? keepClear()() : std::nullopt;
    if (clear && r.translated(c).intersects(*clear)) {
        // Beside it, under it or above it: the place that covers least of
        // it, the nearest of those that cover none.
        const QRectF h = clear->adjusted(-kClearGap, -kClearGap, kClearGap, kClearGap);
        const QPointF tries[] = {
            {h.left() - r.right(), c.y()},
            {h.right() - r.left(), c.y()},
            {c.x(), bottom(h) - top(r)},
            {c.x(), top(h) - bottom(r)},
        };
        QPointF best = c;
        double bestCover = overlap(r.translated(c), h), bestDistance = 0;
        for (const QPointF& t : tries) {
            const QPointF p = inside(t, r, v);
            const double cover = overlap(r.translated(p), h);
            const double distance = QLineF(p, c).length();
            if (cover < bestCover - 0.5 || (cover <= bestCover + 0.5 && distance < bestDistance)) {
                best = p;
                bestCover = cover;
                bestDistance = distance;
            }
        }
        c = best;
    }
    return QPointF(c.x() - s.frame.x(), c.y() - bottom(s.frame));
}

std::optional<QRectF> frontWindowFrame() {
    const auto listing = WindowList::onScreen();
    if (!listing) return std::nullopt;
    const qint64 own = WindowList::ownPid();
    std::optional<QRectF> first;
    for (const WindowEntry& w : listing->windows) {
        if (!w.layer || *w.layer != 0) continue;
        if (!w.ownerPid || *w.ownerPid == own) continue;
        if (!w.bounds || !w.bounds->isValid()) continue;
        if (w.bounds->width() < 300 || w.bounds->height() < 200) continue;
        if (w.alpha && *w.alpha < 0.1) continue;
        const QRectF frame = Screens::fromQt(*w.bounds);
        if (listing->frontmostPid && *w.ownerPid == *listing->frontmostPid) return frame;
        if (!first) first = frame;
    }
    return first;
}

}  // namespace Geo
