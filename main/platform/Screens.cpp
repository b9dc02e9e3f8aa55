/*
 * Reads displays and the pointer and converts between Qt's y-down coordinates and the program's
 * y-up ones. Conversions in both directions take the primary screen's rectangle from reference(),
 * and all(), of() and cursor() pass what Qt reports through fromQt(). Fakes kept in one static
 * replace the real screens or pointer, each independently, until they are cleared.
 */
#include "platform/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

struct Fakes {
    std::optional<QList<Screen>> screens;
    std::optional<QPointF> cursor;
};

Fakes& fakes() {
    static Fakes f;
    return f;
}

// The primary screen's rectangle in Qt's coordinates: the reference of the
// y flip. Fakes put the primary screen at Qt's origin.
QRectF reference() {
    if (const auto& fake = fakes().screens) {
        // With an empty fake list the reference is a null rectangle, so converting a point merely
        // negates its y.
        if (fake->isEmpty()) return {};
        return QRectF(QPointF(0, 0), fake->first().frame.size());
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) return QRectF(primary->geometry());
    return {};
}

}  // namespace

namespace Screens {

QList<Screen> all() {
    if (fakes().screens) return *fakes().screens;
    QList<Screen> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) list << of(primary);
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != primary) list << of(s);
    }
    return list;
}

QPointF cursor() {
    // A fake pointer is already in y-up coordinates, so it is not converted.
    if (fakes().cursor) return *fakes().cursor;
    return fromQt(QPointF(QCursor::pos()));
}

QRectF fromQt(const QRectF& r) {
    const QRectF ref = reference();
    // The result's y is the bottom edge: on a 1080 high primary at the origin, a Qt rectangle at y
    // 100 and 200 high gets 1080 - 300 = 780.
    return QRectF(r.x() - ref.x(), ref.y() + ref.height() - (r.y() + r.height()), r.width(),
                  r.height());
}

QRectF toQt(const QRectF& r) {
    const QRectF ref = reference();
    // The flip is its own inverse, so only the x shift changes sign from fromQt().
    return QRectF(r.x() + ref.x(), ref.y() + ref.height() - (r.y() + r.height()), r.width(),
                  r.height());
}

QPointF fromQt(const QPointF& p) {
    const QRectF ref = reference();
    return QPointF(p.x() - ref.x(), ref.y() + ref.height() - p.y());
}

QPointF toQt(const QPointF& p) {
    const QRectF ref = reference();
    return QPointF(p.x() + ref.x(), ref.y() + ref.height() - p.y());
}

Screen of(const QScreen* screen) {
    Screen s;
    if (!screen) return s;
    s.name = screen->name();
    s.frame = fromQt(QRectF(screen->geometry()));
    s.visibleFrame = fromQt(QRectF(screen->availableGeometry()));
    s.backingScale = screen->devicePixelRatio();
    return s;
}

QScreen* qtScreen(const Screen& screen) {
    if (fakes().screens) return nullptr;
    // Matched by name alone: the first of two equal names wins, and a screen since unplugged gives
    // null.
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->name() == screen.name) return s;
    }
    return nullptr;
}

void setFake(std::optional<QList<Screen>> screens) {
    fakes().screens = std::move(screens);
}
void setFakeCursor(std::optional<QPointF> location) {
    fakes().cursor = location;
}

}  // namespace Screens
