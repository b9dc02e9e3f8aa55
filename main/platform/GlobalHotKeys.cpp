/*
 * Turns virtual key codes into X11 key grabs on the root window and runs a callback when such a
 * key is pressed. grab() translates key and modifiers, asks the server for the key under each lock
 * state, and adds an entry to the shared grabs() list unless another program holds the
 * combination. KeyFilter compares the key presses in Qt's event stream with that list.
 * releaseAll() gives the keys back and empties the list, while the filter stays installed.
 */
#include "platform/GlobalHotKeys.h"

#include "platform/Log.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// The keycode is the server's number for the key, and the modifiers exclude the lock bits, which
// lockVariants() adds for each request.
struct Grab {
    unsigned int keycode;
    unsigned int modifiers;
    std::function<void()> pressed;
};

QList<Grab>& grabs() {
    static QList<Grab> list;
    return list;
}

Display* qtDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The modifier bit Num Lock sits on (usually Mod2), 0 when none.
unsigned int numLockMask(Display* display) {
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    // The map holds max_keypermod slots for each of 8 modifiers. With 4 slots each, Num Lock found
    // in slot 17 belongs to m = 4 and gives the mask 0x10, which is Mod2. Unused slots hold 0, so
    // without the test of numLock a keyboard lacking that key would match them.
    for (int m = 0; m < 8 && numLock; ++m) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[m * map->max_keypermod + k] == numLock) mask = 1u << m;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// The lock states a press may arrive with; each needs its own grab.
QList<unsigned int> lockVariants(Display* display) {
    const unsigned int num = numLockMask(display);
    // X compares the modifier state of a grab exactly. With Num Lock on 0x10 the variants are 0,
    // 0x02, 0x10 and 0x12.
    QList<unsigned int> variants{0, LockMask};
    if (num) variants += {num, num | LockMask};
    return variants;
}

// The only state bits compared with an entry; lock and mouse button bits in a key event are masked
// out, so one entry matches under all lock states.
constexpr unsigned int kRelevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

bool& grabFailed() {
    static bool failed = false;
    return failed;
}

// Stands in for the current error handler during grab(), since Xlib's default one ends the program
// on an error. Xlib ignores the return value.
int recordFailure(Display*, XErrorEvent* error) {
    // BadAccess: another program holds the combination.
    if (error->error_code == BadAccess) grabFailed() = true;
    return 0;
}

class KeyFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        bool matched = false;
        // Does not stop at the first match: if several entries share a combination, each callback
        // is queued.
        for (const Grab& g : grabs()) {
            if (g.keycode != key->detail || g.modifiers != (key->state & kRelevant)) continue;
            matched = true;
            // Not from inside Qt's event dispatch: the callback may open windows.
            QTimer::singleShot(0, qGuiApp, g.pressed);
        }
        // True keeps Qt from handling the key press any further.
        return matched;
    }
};

void installFilter() {
    static KeyFilter* filter = nullptr;
    if (filter) return;
    filter = new KeyFilter;
    qGuiApp->installNativeEventFilter(filter);
}

}  // namespace

namespace GlobalHotKeys {

std::optional<unsigned long> keysymFor(quint32 keyCode) {
    static const QHash<quint32, unsigned long> table{
        {0x00, XK_a}, {0x01, XK_s}, {0x02, XK_d}, {0x03, XK_f}, {0x04, XK_h}, {0x05, XK_g},
        {0x06, XK_z}, {0x07, XK_x}, {0x08, XK_c}, {0x09, XK_v}, {0x0B, XK_b}, {0x0C, XK_q},
        {0x0D, XK_w}, {0x0E, XK_e}, {0x0F, XK_r}, {0x10, XK_y}, {0x11, XK_t}, {0x12, XK_1},
        {0x13, XK_2}, {0x14, XK_3}, {0x15, XK_4}, {0x16, XK_6}, {0x17, XK_5}, {0x19, XK_9},
        {0x1A, XK_7}, {0x1C, XK_8}, {0x1D, XK_0}, {0x1F, XK_o}, {0x20, XK_u}, {0x22, XK_i},
        {0x23, XK_p}, {0x25, XK_l}, {0x26, XK_j}, {0x28, XK_k}, {0x2D, XK_n}, {0x2E, XK_m},
    };
    auto it = table.constFind(keyCode);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

// For example 0x1800 is kControl and kOption together and becomes ControlMask | Mod1Mask, 0x0c.
// Bits other than the four tested are ignored.
unsigned int x11Modifiers(quint32 modifiers) {
    unsigned int mask = 0;
    if (modifiers & kCommand) mask |= Mod4Mask;
    if (modifiers & kShift) mask |= ShiftMask;
    if (modifiers & kOption) mask |= Mod1Mask;
    if (modifiers & kControl) mask |= ControlMask;
    return mask;
}

bool grab(quint32 keyCode, quint32 modifiers, std::function<void()> pressed) {
    Display* display = qtDisplay();
    auto keysym = keysymFor(keyCode);
    if (!display || !keysym) return false;
    const KeyCode keycode = XKeysymToKeycode(display, *keysym);
    // Zero means that no key on the keyboard gives this symbol. It must not reach XGrabKey(),
    // where keycode 0 is AnyKey and would grab the whole keyboard.
    if (!keycode) return false;
    const unsigned int mask = x11Modifiers(modifiers);
    const Window root = DefaultRootWindow(display);

    // X errors arrive late. This first sync lets errors of earlier requests reach the previous
    // handler, so that they are not taken for a failed grab.
    XSync(display, False);
    grabFailed() = false;
    auto previous = XSetErrorHandler(recordFailure);
    for (unsigned int lock : lockVariants(display)) {
        XGrabKey(display, keycode, mask | lock, root, True, GrabModeAsync, GrabModeAsync);
    }
    // Waits until the server has handled the grabs, so that their errors arrive while
    // recordFailure() is still in place.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabFailed()) {
        // Some lock variants may have been granted before one was refused. All are released, so
        // the combination is not left working only under certain lock states.
        for (unsigned int lock : lockVariants(display))
            XUngrabKey(display, keycode, mask | lock, root);
        XFlush(display);
        logLine(QString("hot key taken by another program: keycode %1 modifiers 0x%2")
                    .arg(keycode)
                    .arg(modifiers, 0, 16));
        return false;
    }
    installFilter();
    grabs().append(Grab{keycode, mask, std::move(pressed)});
    return true;
}

void releaseAll() {
    Display* display = qtDisplay();
    if (display) {
        for (const Grab& g : grabs()) {
            for (unsigned int lock : lockVariants(display)) {
                XUngrabKey(display, g.keycode, g.modifiers | lock, DefaultRootWindow(display));
            }
        }
        XFlush(display);
    }
    // Cleared even without a display, so no callback outlives this call in the list.
    grabs().clear();
}

}  // namespace GlobalHotKeys
