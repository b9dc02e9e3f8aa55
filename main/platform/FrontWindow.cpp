/*
 * Holds the one FrontWindow in use; the Linux one is made only when current() finds none, so
 * calling use() first avoids creating it.
 */
#include "platform/FrontWindow.h"

#include "platform/LinuxFrontWindow.h"

namespace {
std::shared_ptr<FrontWindow>& installed() {
    static std::shared_ptr<FrontWindow> window;
    return window;
}
}  // namespace

FrontWindow& FrontWindow::current() {
    if (!installed()) installed() = std::make_shared<LinuxFrontWindow>();
    return *installed();
}

void FrontWindow::use(std::shared_ptr<FrontWindow> window) {
    installed() = std::move(window);
}
