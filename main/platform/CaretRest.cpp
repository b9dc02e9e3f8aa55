#include "platform/CaretRest.h"

#include <QApplication>
#include <QEvent>

CaretRest::CaretRest()
    : flashTime_(QApplication::cursorFlashTime()), lastInput_(RunLoop::uptime()) {
    qApp->installEventFilter(this);
    scheduleRest(kRestAfter);
}

CaretRest::~CaretRest() {
    if (resting_) QApplication::setCursorFlashTime(flashTime_);
}

void CaretRest::scheduleRest(double delay) {
    rest_.startOnce(delay, [this] {
        // Input since the timer was set only moves the deadline: one timer, not
        // one per key press.
        const double idle = RunLoop::uptime() - lastInput_;
        if (idle < kRestAfter) {
            scheduleRest(kRestAfter - idle);
            return;
        }
        resting_ = true;
        // Text fields follow the style hint's change and leave the caret drawn.
        QApplication::setCursorFlashTime(0);
    });
}

void CaretRest::wake() {
    lastInput_ = RunLoop::uptime();
    if (!resting_) return;
    resting_ = false;
    QApplication::setCursorFlashTime(flashTime_);
    scheduleRest(kRestAfter);
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
            wake();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
