/*
 * Polls the left button and the drag change count to tell a drag of content from a plain press,
 * and opens a HandoffSession when such a drag reaches a screen's right edge or is shaken. tick()
 * works in phases: button up keeps the resting count, the first poll with the button down resets
 * the state of the press, and later polls look for a changed count and then for a gesture.
 * `triggered_` allows one session per press, and `session_` blocks another until it has finished.
 */
#include "moments/HandoffController.h"

#include "platform/DragWatch.h"
#include "platform/Services.h"
#include "stage/Geo.h"

#include <QMimeData>
#include <QUrl>

#include <cmath>

HandoffController& HandoffController::shared() {
    return Services::get<HandoffController>();
}

void HandoffController::start() {
    setFast(false);
}

void HandoffController::setFast(bool fast) {
    // `fast_` is false from the beginning, so without `timerStarted_` the first setFast(false)
    // from start() would return here and no timer would run.
    if (fast == fast_ && timerStarted_) return;
    fast_ = fast;
    timerStarted_ = true;
    // The registry owns the controller for the program's life; the timer dies with it.
    timer_.start(fast ? kFastInterval : kIdleInterval, [this] { tick(); });
}

void HandoffController::tick() {
    const bool down = DragWatch::leftButtonDown();
    const int count = DragWatch::changeCount();
    if (down != fast_) setFast(down);

    if (!down) {
        // Serves as the baseline for the next press, because a count read once the button is down
        // may already include the drag. If it rests at 7 and is 8 by the first poll of the press,
        // comparing with 7 still shows the drag.
        idleDragCount_ = count;
        if (mouseWasDown_) {
            contentDrag_ = false;
            samples_.clear();
            if (session_) {
                const std::weak_ptr<HandoffSession> open = session_;
                // The drop may arrive just after the release, so a session gets half a second to
                // receive it before it is cancelled. The weak pointer keeps this wait from holding
                // a finished session alive.
                wait(0.5, [open] {
                    if (auto s = open.lock(); s && !s->received()) s->cancel();
                });
            }
        }
        mouseWasDown_ = false;
        return;
    }
    if (!mouseWasDown_) {
        dragCountAtDown_ = idleDragCount_;
        contentDrag_ = false;
        triggered_ = false;
        samples_.clear();
        mouseWasDown_ = true;
        return;
    }
    if (!enabled) return;
    if (!contentDrag_) {
        // A press that moves nothing is no drag of content.
        if (count == dragCountAtDown_) return;
        contentDrag_ = true;
    }
    if (triggered_ || session_) return;

    const QPointF p = Screens::cursor();
    std::optional<Screen> on;
    for (const Screen& s : Screens::all()) {
        const QRectF& f = s.frame;
        if (p.x() >= f.left() && p.x() <= f.right() && p.y() >= f.top() && p.y() <= f.bottom()) {
            on = s;
            break;
        }
    }
    if (!on) return;
    // On a screen whose right side is at 1440, this holds from x = 1416 on.
    if (p.x() >= on->frame.right() - kEdgeDistance) {
        trigger(HandoffSession::Origin::edge, p, *on);
        return;
    }
    const double now = RunLoop::uptime();
    samples_.append({p.x(), now});
    samples_.removeIf(
        [now](const std::pair<double, double>& s) { return now - s.second > kShakeWindow; });
    if (reversals(samples_) > 2) trigger(HandoffSession::Origin::shake, p, *on);
}

int HandoffController::reversals(const QList<std::pair<double, double>>& samples) {
    if (samples.size() < 2) return 0;
    double last = samples.first().first;
    int direction = 0, count = 0;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        const double x = samples[i].first;
        // `last` stays put for small moves, so slow drift adds up until it makes a full step. For
        // x = 100, 120, 110, 95, 120 the 110 is skipped, 95 turns left and 120 turns right again:
        // two reversals, one short of a shake.
        if (std::abs(x - last) < kShakeStep) continue;
        const int d = x > last ? 1 : -1;
        if (direction != 0 && d != direction) ++count;
        direction = d;
        last = x;
    }
    return count;
}

void HandoffController::trigger(HandoffSession::Origin origin, QPointF at, const Screen& screen) {
    triggered_ = true;
    samples_.clear();
    session_ = std::make_shared<HandoffSession>(origin, at, screen);
    HandoffSession* opened = session_.get();
    // The raw pointer is only compared, never followed. The reset waits for a later turn of the
    // loop so that the session is not destroyed while its own callback is still running.
    session_->onFinish = [this, opened] {
        // A later session may have taken its place meanwhile.
        if (session_.get() == opened)
            wait(0, [this, opened] {
                if (session_.get() == opened) session_.reset();
            });
    };
    session_->appear();
}

void HandoffController::debugTrigger(HandoffSession::Origin origin, const QString& drop) {
    const Screen screen = Geo::cursorScreen();
    const QRectF& f = screen.frame;
    const QPointF point = origin == HandoffSession::Origin::edge
                              ? QPointF(f.right() - 2, f.center().y())
                              : f.center();
    trigger(origin, point, screen);
    const QUrl url = QUrl::fromLocalFile(drop);
    wait(1.4, [this, url] {
        if (!session_) return;
        QMimeData data;
        data.setUrls({url});
        session_->debugDrop(data);
    });
}
