/*
 * Sends window requests over Qt's own xcb connection. connection() yields null when Qt is not
 * running on X11, and each request checks that first and then does nothing. Both setters flush at
 * the end, since xcb otherwise holds requests in its buffer.
 */
#include "platform/X11.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply on each call; nothing is cached.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

}  // namespace

namespace X11 {

bool available() {
    return connection() != nullptr;
}

void setInputRegion(QWindow* window, const QRegion& region) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const double dpr = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region) {
        // Scales edges rather than sizes, so adjoining rectangles still meet. At a ratio of 1.5, x
        // 1 to 3 becomes 1 to 5, and a neighbour starting at 4 starts at 6.
        QRect px(QPoint(int(r.x() * dpr), int(r.y() * dpr)),
                 QPoint(int((r.right() + 1) * dpr) - 1, int((r.bottom() + 1) * dpr) - 1));
        rects.push_back(
            {int16_t(px.x()), int16_t(px.y()), uint16_t(px.width()), uint16_t(px.height())});
    }
    // SET replaces the previous input shape instead of adding to it.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, uint32_t(rects.size()),
                         rects.empty() ? nullptr : rects.data());
    xcb_flush(c);
}

void setOnAllDesktops(QWindow* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_flush(c);
}

}  // namespace X11
