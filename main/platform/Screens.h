#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

// One display as the program sees it, in global coordinates: origin at the
// bottom-left of the primary screen, y growing upwards.
struct Screen {
    QString name;
    QRectF frame;
    // The frame without panels; a panel along the top stands for the menu bar.
    QRectF visibleFrame;
    double backingScale = 1;
    // A camera notch's height and the menu-bar areas beside it. Linux screens
    // have no notch, so these stay empty outside tests.
    double safeAreaTop = 0;
    std::optional<QRectF> auxiliaryTopLeft, auxiliaryTopRight;

    bool operator==(const Screen&) const = default;
};

// The screens and the pointer. Qt's top-left, y-down coordinates are
// converted here and only here; everything else keeps global y-up values.
namespace Screens {

// The primary screen first, then the others in the system's order.
QList<Screen> all();
// The pointer's location.
QPointF cursor();

// Global y-up <-> Qt global (top-left origin, y down).
QRectF fromQt(const QRectF& rect);
QRectF toQt(const QRectF& rect);
QPointF fromQt(const QPointF& point);
QPointF toQt(const QPointF& point);

Screen of(const QScreen* screen);
// The Qt screen a Screen was read from (none for fakes).
QScreen* qtScreen(const Screen& screen);

// Tests: fake screens (the first counts as primary, its top-left as Qt's
// origin) and a fake pointer; nullopt returns to the real ones.
void setFake(std::optional<QList<Screen>> screens);
void setFakeCursor(std::optional<QPointF> location);

}  // namespace Screens
