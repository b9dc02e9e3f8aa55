/*
 * Picks a spot by the menu bar anchor or the screen's top and shows a toast there.
 */
#include "app/Announcer.h"

#include "keepsakes/StampMoment.h"
#include "stage/Geo.h"
#include "stage/Toast.h"

namespace Announcer {

QPointF point(const Screen& screen) {
    if (const auto& anchor = StampMoment::menuBarAnchor()) {
        return QPointF(anchor->x(), anchor->y() - 70);
    }
    // Global y grows upward here: a 1080-high frame at y 0 gives 990.
    const QRectF& f = screen.frame;
    return QPointF(f.center().x(), f.y() + f.height() - 90);
}

void show(const QString& text) {
    const Screen primary = Geo::primary();
    Toast::show(text, point(primary), primary);
}

}  // namespace Announcer
