#include "platform/ActiveWindow.h"

#include <QByteArray>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A connection of our own, so this works whatever Qt platform runs (tests
// run offscreen) and never disturbs Qt's event stream.
Display* display() {
    static Display* connection = [] {
        return qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr);
    }();
    return connection;
}

// Windows come and go between asking for the focused one and reading its
// state; a BadWindow then must not end the program (Xlib's default handler
// exits), so errors are swallowed while a guard is alive.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

class ErrorGuard {
  public:
    ErrorGuard() : previous_(XSetErrorHandler(ignoreErrors)) {}
    ~ErrorGuard() {
        XSync(display(), False);
        XSetErrorHandler(previous_);
    }

  private:
    int (*previous_)(Display*, XErrorEvent*);
};

Atom atom(const char* name) {
    return XInternAtom(display(), name, False);
}

// The window ids of an ATOM or WINDOW list property.
std::optional<std::vector<unsigned long>> longs(Window window, const char* property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window, atom(property), 0, 1024, False, type, &actualType,
                           &format, &count, &after, &data) != Success ||
        actualType != type || format != 32) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Format-32 properties come back as longs.
    auto* values = reinterpret_cast<unsigned long*>(data);
    std::vector<unsigned long> out(values, values + count);
    XFree(data);
    return out;
}

}  // namespace

namespace ActiveWindow {

std::optional<Id> current() {
    if (!display()) return std::nullopt;
    ErrorGuard guard;
    auto ids = longs(DefaultRootWindow(display()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!ids || ids->empty() || ids->front() == 0) return std::nullopt;
    return ids->front();
}

void activate(Id window) {
    if (!display() || window == 0) return;
    ErrorGuard guard;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Source 2 (a pager): the user asked for it, so no focus-stealing rule applies.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), DefaultRootWindow(display()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display());
}

}  // namespace ActiveWindow
