#pragma once

#include "platform/Screens.h"
#include "platform/WindowList.h"
#include "stage/Geo.h"
#include "stage/SendGate.h"
#include "support/QuietOffscreen.h"
#include "support/TestEnv.h"

#include <QList>

// Fake screens, pointer and window list for one test, restored afterwards.
struct FakeDesktop {
    explicit FakeDesktop(QList<Screen> screens) {
        Screens::setFake(std::move(screens));
        Geo::menuBarAnchor().reset();
    }
    ~FakeDesktop() {
        Screens::setFake(std::nullopt);
        Screens::setFakeCursor(std::nullopt);
        WindowList::setFake(std::nullopt);
        Geo::menuBarAnchor().reset();
    }
};

// A screen by its frame and visible frame (y up).
inline Screen makeScreen(QRectF frame, QRectF visible, QString name = "fake") {
    Screen s;
    s.name = std::move(name);
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}

// 1440 x 900 with a 24-pt top panel and no bottom panel.
inline Screen laptop() {
    return makeScreen({0, 0, 1440, 900}, {0, 0, 1440, 876});
}

// A whole test's desktop for windows and sends: virtual time, the laptop
// screen, the send gate open and the offscreen platform hushed.
struct LaptopDesktop {
    VirtualTime vt;
    QuietOffscreen quiet;
    FakeDesktop desktop{{laptop()}};
    LaptopDesktop() { SendGate::resetForTesting(); }
};
