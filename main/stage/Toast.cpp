#include "stage/Toast.h"

#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Effects.h"
#include "stage/Geo.h"

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<StageWindow>& currentWindow() {
    return Services::get<Toast::Current>().window;
}

}  // namespace

namespace Toast {

QRectF frameFor(const QString& text, QPointF above, const Screen& screen) {
    const QSizeF measured = Effects::measure(text);
    const double w = std::ceil(measured.width()) + 40;
    const double h = std::ceil(measured.height()) + 44;
    const QRectF& f = screen.frame;
    // Left clamp first, right clamp last: a toast wider than its screen
    // keeps its right side inside.
    double x = std::max(above.x() - w / 2, f.x() + 8);
    x = std::min(x, f.x() + f.width() - w - 8);
    const double visibleTop = screen.visibleFrame.y() + screen.visibleFrame.height();
    double y = std::min(above.y(), visibleTop - h);
    const std::optional<QRectF> clear = keepClear() ? keepClear()() : std::nullopt;
    if (clear && QRectF(x, y, w, h).intersects(*clear)) {
        // Beside it at the same height, on the nearer side that has room;
        // else just below it.
        const double left = clear->x() - w - 8, right = clear->right() + 8;
        const bool leftFits = left >= f.x() + 8, rightFits = right + w <= f.right() - 8;
        const bool preferLeft = above.x() < clear->center().x();
        if (leftFits && (preferLeft || !rightFits))
            x = left;
        else if (rightFits)
            x = right;
        else
            y = std::max(clear->y() - h - 8, f.y() + 8);
    }
    return QRectF(x, y, w, h);
}

std::function<std::optional<QRectF>()>& keepClear() {
    return Services::get<Current>().keepClear;
}

void show(const QString& text, QPointF above, const Screen& screen) {
    if (auto old = currentWindow()) old->dismiss();
    const QRectF frame = frameFor(text, above, screen);
    auto window = StageWindow::make(frame, WindowLevel::aboveMenuBar, false);
    currentWindow() = window;
    window->show();
    const double t = std::ceil(Effects::measure(text).height());
    Effects::caption(text, QPointF(frame.width() / 2, t / 2 + 8), *window->root(),
                     screen.backingScale);
    wait(kSeconds, [window] {
        // A newer toast is left alone; this one goes in any case.
        if (currentWindow() == window) currentWindow().reset();
        window->dismiss();
    });
}

StageWindow* current() {
    return currentWindow().get();
}

}  // namespace Toast
