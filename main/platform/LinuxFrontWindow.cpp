#include "platform/LinuxFrontWindow.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

// The 32-bit values of a window property; empty when missing or unreadable.
std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type) {
    std::vector<uint32_t> values;
    if (name == XCB_ATOM_NONE) return values;
    auto cookie = xcb_get_property(c, 0, window, name, type, 0, 4096);
    // Errors (a window that vanished meanwhile) come back here, never as events.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return values;
    if (reply->format == 32) {
        auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

}  // namespace

LinuxFrontWindow::LinuxFrontWindow(QByteArray display) : display_(std::move(display)) {}

LinuxFrontWindow::~LinuxFrontWindow() {
    if (connection_) xcb_disconnect(connection_);
}

bool LinuxFrontWindow::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    if (connection_) {
        xcb_disconnect(connection_);  // the server went away; try a fresh one
        connection_ = nullptr;
    }
    if (display_.isEmpty() && !std::getenv("DISPLAY")) return false;
    connection_ = xcb_connect(display_.isEmpty() ? nullptr : display_.constData(), &screen_);
    if (xcb_connection_has_error(connection_)) return false;
    // Atoms live as long as the server; ask for them once per connection.
    atoms_ = std::make_unique<Atoms>(Atoms{atom(connection_, "_NET_ACTIVE_WINDOW"),
                                           atom(connection_, "_NET_CLIENT_LIST_STACKING"),
                                           atom(connection_, "_NET_WM_STATE"),
                                           atom(connection_, "_NET_WM_STATE_FULLSCREEN"),
                                           atom(connection_, "_NET_WM_STATE_HIDDEN"),
                                           atom(connection_, "_NET_WM_PID")});
    return true;
}

bool LinuxFrontWindow::isFullScreen() {
    if (!connect()) return false;
    xcb_connection_t* c = connection_;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_ && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    const xcb_window_t root = it.data->root;

    const Atoms& a = *atoms_;
    const xcb_atom_t active = a.active, stacking = a.stacking, state = a.state,
                     fullScreen = a.fullScreen, hidden = a.hidden, pidAtom = a.pid;
    const uint32_t self = uint32_t(getpid());

    auto ours = [&](xcb_window_t w) {
        auto pid = property(c, w, pidAtom, XCB_ATOM_CARDINAL);
        return !pid.empty() && pid[0] == self;
    };

    std::optional<xcb_window_t> front;
    auto focused = property(c, root, active, XCB_ATOM_WINDOW);
    if (!focused.empty() && focused[0] != XCB_WINDOW_NONE && !ours(focused[0])) {
        front = focused[0];
    } else {
        // Our own panel has the focus, or nothing has: take the top-most
        // visible window of another program.
        auto windows = property(c, root, stacking, XCB_ATOM_WINDOW);
        for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
            if (ours(*w)) continue;
            auto states = property(c, *w, state, XCB_ATOM_ATOM);
            if (std::find(states.begin(), states.end(), hidden) != states.end()) continue;
            front = *w;
            break;
        }
    }
    if (!front || fullScreen == XCB_ATOM_NONE) return false;
    auto states = property(c, *front, state, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), fullScreen) != states.end();
}
