#include "notes/Portal.h"

#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Geo.h"
#include "stage/NotchLip.h"
#include "stage/Toast.h"

namespace {

// Until the flight itself is built, the send still ends with its toast,
// where the flight would end: under the notch.
void confirm(QScreen* on, const QString& toast) {
    const Screen screen = on ? Screens::of(on) : Geo::primary();
    const QPointF grip = NotchLip(screen).gripPoint();
    wait(0.75,
         [toast, screen, grip] { Toast::show(toast, QPointF(grip.x(), grip.y() - 110), screen); });
}

}  // namespace

void Portal::send(const LayerPtr&, QPointF, QScreen* on, const QString& toast) {
    confirm(on, toast);
}

void Portal::send(const QImage&, QPointF, QScreen* on, const QString& toast) {
    confirm(on, toast);
}
