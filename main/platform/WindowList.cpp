/*
 * Builds the list of visible windows by asking the X server over Qt's own xcb connection. onScreen
 * reads the root window's properties first, then walks the stacking list from the top, drops what
 * is not visible and turns each remaining window's properties into an entry. Requests go out in
 * batches through ask, and values collects their replies afterwards, so a batch costs about one
 * round trip. A listing given to setFake is returned before X11 is touched.
 */
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The outer optional says whether a fake is set, the inner one is the answer itself, so a test can
// also fake a list that cannot be read.
std::optional<std::optional<WindowListing>>& fake() {
    static std::optional<std::optional<WindowListing>> listing;
    return listing;
}

// xcb hands out replies allocated with malloc, so they are released with free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
Reply<T> own(T* reply) {
    return Reply<T>(reply, &free);
}

struct Atoms {
    xcb_atom_t stacking, clientList, active, currentDesktop, desktop, type, state, pid, extents,
        opacity, typeDesktop, typeDock, typeNormal, typeDialog, typeUtility, typeToolbar,
        stateHidden, stateAbove, stateBelow;
};

// The 0 asks the server to create an atom it does not know yet; NONE therefore comes back only
// when the request itself fails.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto reply =
        own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Filled on the first call, one round trip per name, and kept for the life of the process. Later
// calls ignore the connection they are given.
const Atoms& atoms(xcb_connection_t* c) {
    static Atoms a{intern(c, "_NET_CLIENT_LIST_STACKING"),
                   intern(c, "_NET_CLIENT_LIST"),
                   intern(c, "_NET_ACTIVE_WINDOW"),
                   intern(c, "_NET_CURRENT_DESKTOP"),
                   intern(c, "_NET_WM_DESKTOP"),
                   intern(c, "_NET_WM_WINDOW_TYPE"),
                   intern(c, "_NET_WM_STATE"),
                   intern(c, "_NET_WM_PID"),
                   intern(c, "_NET_FRAME_EXTENTS"),
                   intern(c, "_NET_WM_WINDOW_OPACITY"),
                   intern(c, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                   intern(c, "_NET_WM_WINDOW_TYPE_DOCK"),
                   intern(c, "_NET_WM_WINDOW_TYPE_NORMAL"),
                   intern(c, "_NET_WM_WINDOW_TYPE_DIALOG"),
                   intern(c, "_NET_WM_WINDOW_TYPE_UTILITY"),
                   intern(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                   intern(c, "_NET_WM_STATE_HIDDEN"),
                   intern(c, "_NET_WM_STATE_ABOVE"),
                   intern(c, "_NET_WM_STATE_BELOW")};
    return a;
}

// Only sends the request; the cookie must later be redeemed, here through values. The length
// counts 32-bit units, so a reply carries at most 1024 values.
xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                              xcb_atom_t type) {
    return xcb_get_property(c, 0, w, property, type, 0, 1024);
}

// The 32-bit values of a property; empty when it is absent.
std::vector<uint32_t> values(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto reply = own(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) return {};
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, hence the division by 4.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// An atom that could not be interned is NONE and matches nothing.
bool contains(const std::vector<uint32_t>& list, xcb_atom_t a) {
    return a != XCB_ATOM_NONE && std::find(list.begin(), list.end(), a) != list.end();
}

// Stacking layers in the spirit of window levels: ordinary windows 0.
int layerOf(const Atoms& a, const std::vector<uint32_t>& types,
            const std::vector<uint32_t>& states) {
    // The order decides when several hints are set: a dock stays 25 even if it is also marked
    // above.
    if (contains(types, a.typeDock)) return 25;
    const bool ordinary =
        types.empty() || contains(types, a.typeNormal) || contains(types, a.typeDialog);
    const bool utility = contains(types, a.typeUtility) || contains(types, a.typeToolbar);
    if (!ordinary && !utility) return 101;  // menus, splashes, notifications
    // Tested before the below state, so a utility window marked below still gets 3.
    if (contains(states, a.stateAbove) || utility) return 3;
    if (contains(states, a.stateBelow)) return -1;
    return 0;
}

}  // namespace

namespace WindowList {

qint64 ownPid() {
    return QCoreApplication::applicationPid();
}

void setFake(std::optional<std::optional<WindowListing>> listing) {
    fake() = std::move(listing);
}

std::optional<WindowListing> onScreen() {
    if (fake()) return *fake();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    const Atoms& a = atoms(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // All three requests are sent before the first reply is awaited.
    auto stackingCookie = ask(c, root, a.stacking, XCB_ATOM_WINDOW);
    auto activeCookie = ask(c, root, a.active, XCB_ATOM_WINDOW);
    auto desktopCookie = ask(c, root, a.currentDesktop, XCB_ATOM_CARDINAL);
    // Read by hand rather than through values, which returns an empty vector both for an absent
    // list and for one without windows. Here the first gives nullopt, the second a listing with no
    // entries.
    auto reply = own(xcb_get_property_reply(c, stackingCookie, nullptr));
    const std::vector<uint32_t> active = values(c, activeCookie);
    const std::vector<uint32_t> currentDesktop = values(c, desktopCookie);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_window_t> stack(ids, ids + xcb_get_property_value_length(reply.get()) / 4);

    // The owner: the process the window names, else its X client. Many X
    // programs never set _NET_WM_PID; their windows still belong to someone,
    // told apart by the client part of the window id (a negative stand-in).
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The server gives each client its own range of ids, and the mask covers the bits the client
    // chooses. With a mask of 0x1FFFFF, window 0x2400007 belongs to client 0x2400000 and gets
    // -37748736; negative values cannot collide with real process ids.
    auto owner = [&](xcb_window_t w, const std::vector<uint32_t>& pid) -> qint64 {
        if (!pid.empty()) return pid[0];
        const uint32_t client = w & ~setup->resource_id_mask;
        if (client == setup->resource_id_base) return ownPid();
        return -qint64(client);
    };

    WindowListing listing;
    if (!active.empty() && active[0] != XCB_WINDOW_NONE) {
        listing.frontmostPid =
            owner(active[0], values(c, ask(c, active[0], a.pid, XCB_ATOM_CARDINAL)));
    }

    // The stacking list runs bottom to top.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const xcb_window_t w = *it;
        auto attrCookie = xcb_get_window_attributes(c, w);
        auto geoCookie = xcb_get_geometry(c, w);
        // Geometry is relative to the parent, often a frame added by the window manager, so the
        // window's origin is translated to root coordinates instead.
        auto whereCookie = xcb_translate_coordinates(c, w, root, 0, 0);
        auto typeCookie = ask(c, w, a.type, XCB_ATOM_ATOM);
        auto stateCookie = ask(c, w, a.state, XCB_ATOM_ATOM);
        auto deskCookie = ask(c, w, a.desktop, XCB_ATOM_CARDINAL);
        auto pidCookie = ask(c, w, a.pid, XCB_ATOM_CARDINAL);
        auto extentsCookie = ask(c, w, a.extents, XCB_ATOM_CARDINAL);
        auto opacityCookie = ask(c, w, a.opacity, XCB_ATOM_CARDINAL);

        // Every reply is collected before any test can skip the window, so none stays queued in
        // xcb. A window closed in the meantime yields null replies and is skipped below.
        auto attr = own(xcb_get_window_attributes_reply(c, attrCookie, nullptr));
        auto geo = own(xcb_get_geometry_reply(c, geoCookie, nullptr));
        auto where = own(xcb_translate_coordinates_reply(c, whereCookie, nullptr));
        const auto types = values(c, typeCookie);
        const auto states = values(c, stateCookie);
        const auto desk = values(c, deskCookie);
        const auto pid = values(c, pidCookie);
        const auto extents = values(c, extentsCookie);
        const auto opacity = values(c, opacityCookie);

        // Not on screen: unmapped, minimised or on another workspace.
        if (!attr || attr->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (contains(states, a.stateHidden)) continue;
        // 0xFFFFFFFF marks a window shown on all workspaces. If either desktop number is missing,
        // the window is kept.
        if (!desk.empty() && desk[0] != 0xFFFFFFFF && !currentDesktop.empty() &&
            desk[0] != currentDesktop[0])
            continue;
        if (contains(types, a.typeDesktop)) continue;

        WindowEntry entry;
        entry.layer = layerOf(a, types, states);
        entry.ownerPid = owner(w, pid);
        if (geo && where) {
            QRectF r(where->dst_x, where->dst_y, geo->width, geo->height);
            // The extents come as left, right, top, bottom. An 800 x 600 window at (100, 100) with
            // extents 1, 1, 30, 1 becomes 802 x 631 at (99, 70).
            if (extents.size() == 4)
                r.adjust(-double(extents[0]), -double(extents[2]), extents[1], extents[3]);
            entry.bounds = r;
        }
        // Scales the full 32-bit range to 0...1: 0x7FFFFFFF gives about 0.5.
        if (!opacity.empty()) entry.alpha = double(opacity[0]) / 0xFFFFFFFFu;
        listing.windows << entry;
    }
    return listing;
}

}  // namespace WindowList
