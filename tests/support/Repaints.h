#pragma once

#include "platform/RunLoop.h"

#include <QApplication>

// Runs what is due on the (virtual) run loop, then lets Qt deliver the
// repaints and posted events it asked for.
inline void settleRepaints(double seconds = 0) {
    if (seconds > 0) RunLoop::advance(seconds);
    RunLoop::runPending();
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}
