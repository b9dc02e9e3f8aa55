/*
 * Answers two questions over Qt's own X11 connection: how often the drag selection has changed
 * owner, and whether the left button is held. The count grows in a native event filter that the
 * first unfaked changeCount() call installs, so changes before that call are not in it. Both
 * answers look at the values stored by setFake() first and go to the display only when there are
 * none.
 */
#include "platform/DragWatch.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

namespace {

std::optional<int> fakeCount;
std::optional<bool> fakeDown;

Display* qtDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

class SelectionFilter : public QAbstractNativeEventFilter {
  public:
    explicit SelectionFilter(int eventBase) : eventBase_(eventBase) {}
    int count = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client and is masked off before comparing.
        // Extension events have no fixed number: the server assigns the base at run time, hence
        // eventBase_.
        if ((event->response_type & ~0x80) == eventBase_ + XFixesSelectionNotify) ++count;
        return false;  // Qt's own drag code may want it too
    }

  private:
    int eventBase_;
};

SelectionFilter* watch() {
    static SelectionFilter* filter = nullptr;
    static bool tried = false;
    if (tried) return filter;
    // Set before the attempt, so a failed one is remembered too and later calls return null
    // without asking the server again.
    tried = true;
    Display* display = qtDisplay();
    int eventBase = 0, errorBase = 0;
    if (!display || !XFixesQueryExtension(display, &eventBase, &errorBase)) return nullptr;
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection,
                               XFixesSetSelectionOwnerNotifyMask);
    // The requests may wait in Xlib's output buffer; without the flush the server could start
    // reporting later than this call.
    XFlush(display);
    filter = new SelectionFilter(eventBase);
    qGuiApp->installNativeEventFilter(filter);
    return filter;
}

}  // namespace

namespace DragWatch {

int changeCount() {
    if (fakeCount) return *fakeCount;
    SelectionFilter* filter = watch();
    return filter ? filter->count : 0;
}

bool leftButtonDown() {
    if (fakeDown) return *fakeDown;
    Display* display = qtDisplay();
    if (!display) return QGuiApplication::mouseButtons() & Qt::LeftButton;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return mask & Button1Mask;
}

void setFake(std::optional<int> count, std::optional<bool> down) {
    fakeCount = count;
    fakeDown = down;
}

}  // namespace DragWatch
