/*
 * Joins four independent signals into one answer about whether the user is busy, asking the
 * current camera, microphone and front window objects on each call and keeping no copy of what
 * they said.
 */
#include "app/Shield.h"

#include "platform/Camera.h"
#include "platform/FrontWindow.h"
#include "platform/Microphone.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace Shield {

bool& simulated() {
    // Being a reference, the result is also how the pretend meeting is switched: callers assign to
    // it.
    return Services::get<Simulation>().on;
}

bool alwaysSeal() {
    return Settings::boolean("alwaysSeal", false);
}

void setAlwaysSeal(bool on) {
    Settings::set("alwaysSeal", on);
}

bool isActive() {
    return simulated() || cameraInUse() || microphoneInUse() || frontWindowIsFullScreen();
}

bool cameraInUse() {
    return Camera::current().inUse();
}

bool microphoneInUse() {
    return Microphone::current().inUse();
}

bool frontWindowIsFullScreen() {
    return FrontWindow::current().isFullScreen();
}

void watchFrontWindow(std::function<void()> changed) {
    FrontWindow::current().watch(std::move(changed));
}

}  // namespace Shield
