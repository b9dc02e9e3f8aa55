#include "platform/LinuxFrontWindow.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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
    atoms_ = std::make_unique<Atoms>(Atoms{
        atom(connection_, "_NET_ACTIVE_WINDOW"), atom(connection_, "_NET_CLIENT_LIST_STACKING"),
        atom(connection_, "_NET_WM_STATE"), atom(connection_, "_NET_WM_STATE_FULLSCREEN"),
        atom(connection_, "_NET_WM_STATE_HIDDEN"), atom(connection_, "_NET_WM_PID")});
    return true;
}

uint32_t LinuxFrontWindow::root() const {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen_ && it.rem; ++i) xcb_screen_next(&it);
    return it.rem ? it.data->root : uint32_t(XCB_WINDOW_NONE);
}

std::optional<uint32_t> LinuxFrontWindow::front() {
    xcb_connection_t* c = connection_;
    const xcb_window_t top = root();
    if (top == XCB_WINDOW_NONE) return std::nullopt;
    const Atoms& a = *atoms_;
    const uint32_t self = uint32_t(getpid());

    auto ours = [&](xcb_window_t w) {
        auto pid = property(c, w, a.pid, XCB_ATOM_CARDINAL);
        return !pid.empty() && pid[0] == self;
    };

    auto focused = property(c, top, a.active, XCB_ATOM_WINDOW);
    if (!focused.empty() && focused[0] != XCB_WINDOW_NONE && !ours(focused[0])) return focused[0];
    // Our own panel has the focus, or nothing has: take the top-most
    // visible window of another program.
    auto windows = property(c, top, a.stacking, XCB_ATOM_WINDOW);
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (ours(*w)) continue;
        auto states = property(c, *w, a.state, XCB_ATOM_ATOM);
        if (std::find(states.begin(), states.end(), a.hidden) != states.end()) continue;
        return *w;
    }
    return std::nullopt;
}

bool LinuxFrontWindow::fullScreen(uint32_t window) {
    if (atoms_->fullScreen == XCB_ATOM_NONE) return false;
    auto states = property(connection_, window, atoms_->state, XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atoms_->fullScreen) != states.end();
}

bool LinuxFrontWindow::isFullScreen() {
    if (notifier_ && connection_ && !xcb_connection_has_error(connection_)) return fullScreen_;
    if (!connect()) return false;
    const auto window = front();
    return window && fullScreen(*window);
}

bool LinuxFrontWindow::watch(std::function<void()> changed) {
    if (!connect() || root() == XCB_WINDOW_NONE) return false;
    watchers_.push_back(std::move(changed));
    if (notifier_) return true;
    // The root tells when the active window or the stacking changes.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &mask);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    watched_.reset();
    fullScreen_ = false;
    update();
    return true;
}

namespace {

// Takes the events xcb holds; true when one of `atoms` changed (the title
// of a busy terminal changes often and tells nothing).
template <typename Next>
bool drain(Next next, std::initializer_list<xcb_atom_t> atoms) {
    bool changed = false;
    while (xcb_generic_event_t* e = next()) {
        if ((e->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (std::find(atoms.begin(), atoms.end(), p->atom) != atoms.end()) changed = true;
        }
        free(e);
    }
    return changed;
}

}  // namespace

void LinuxFrontWindow::readEvents() {
    xcb_connection_t* c = connection_;
    const Atoms& a = *atoms_;
    const bool changed =
        drain([c] { return xcb_poll_for_event(c); }, {a.active, a.stacking, a.state});
    if (xcb_connection_has_error(c)) {
        notifier_->setEnabled(false);  // the server is gone: nothing is full screen
        if (fullScreen_) {
            fullScreen_ = false;
            for (const auto& w : watchers_) w();
        }
        return;
    }
    if (changed) update();
}

void LinuxFrontWindow::update() {
    xcb_connection_t* c = connection_;
    const bool before = fullScreen_;
    // Replies read here may bring events along; they are read again until
    // none arrive, since the socket will not signal them a second time.
    for (int round = 0; round < 8; ++round) {
        const auto window = front();
        if (window != watched_) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT, changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
            if (watched_) xcb_change_window_attributes(c, *watched_, XCB_CW_EVENT_MASK, &none);
            if (window) xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, &changes);
            watched_ = window;
        }
        fullScreen_ = window && fullScreen(*window);
        xcb_flush(c);
        const Atoms& a = *atoms_;
        if (!drain([c] { return xcb_poll_for_queued_event(c); }, {a.active, a.stacking, a.state}))
            break;
    }
    if (fullScreen_ != before) {
        for (const auto& w : watchers_) w();
    }
}
