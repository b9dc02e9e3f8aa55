/*
 * Sorts arriving events into those that play, those kept without a scene and those gathered into
 * runs. arrive() lets the receiver take the event in first, judge() compares its time with the
 * last paced one under the same key, and pass() acts on the verdict. Runs skip that comparison and
 * wait in runs_ until a timer finds them closed.
 */
#include "app/ArrivalGate.h"

#include "platform/EventKind.h"
#include "platform/RunLoop.h"

#include <algorithm>

ArrivalGate::ArrivalGate(const KindReceivers& receivers) : receivers_(receivers) {}

const KindReceiver* ArrivalGate::receiver(EventKind kind) const {
    const auto found = receivers_.find(kind);
    return found == receivers_.end() ? nullptr : &found->second;
}

bool ArrivalGate::comesInRuns(EventKind kind) const {
    const KindReceiver* r = receiver(kind);
    return r && r->playRun;
}

ArrivalGate::Verdict ArrivalGate::judge(const CloudEvent& event) {
    if (comesInRuns(event.kind)) return Verdict::paced;
    const EventKindInfo* info = &EventKinds::info(event.kind);
    if (!info->coolDown) return Verdict::paced;

    const bool stamped = event.sentAt.has_value();
    const double at =
        stamped ? double(event.sentAt->toMSecsSinceEpoch()) / 1000 : RunLoop::uptime();
    const auto found = paces_.constFind(*info->coolDown);
    // A stamp and an arrival are on different clocks: the first of either kind keeps its pace.
    if (found != paces_.constEnd() && found->stamped == stamped &&
        at - found->last < info->coolDownSeconds - kStampSlack) {
        return Verdict::flood;
    }
    // Floods do not move the pace. With a 10 second gate and rows sent at 100, 108 and 109.5, the
    // second is a flood (8 < 9) and the third is paced, measured from 100.
    paces_.insert(*info->coolDown, Pace{.last = at, .stamped = stamped});
    return Verdict::paced;
}

void ArrivalGate::arrive(const CloudEvent& event) {
    const KindReceiver* r = receiver(event.kind);
    if (r && r->arrive) {
        // An empty result means nothing is left to judge or play.
        if (const std::optional<CloudEvent> kept = r->arrive(event)) pass(*kept, judge(*kept));
        return;
    }
    pass(event, judge(event));
}

void ArrivalGate::pass(const CloudEvent& event, Verdict verdict) {
    if (comesInRuns(event.kind)) {
        const double now = RunLoop::uptime();
        // Asked before the next line, which creates the entry.
        const bool opens = !runs_.contains(event.kind);
        Run& run = runs_[event.kind];
        if (opens) run.first = now;
        run.last = now;
        run.events.append(event);
        if (opens) scheduleRunCheck(event.kind);
        return;
    }
    const KindReceiver* r = receiver(event.kind);
    if (!r) return;
    if (verdict == Verdict::flood) {
        if (r->keep) r->keep(event);
    } else if (r->play) {
        r->play(event);
    }
}

double ArrivalGate::Run::closes() const {
    // Events every second from 0 would push the close on without end; the second bound ends the
    // run at 10.
    return std::min(last + kRunPause, first + kRunLongest);
}

void ArrivalGate::scheduleRunCheck(EventKind kind) {
    // The timer may fire after the gate is destroyed, so this is used only while the token lives.
    std::weak_ptr<bool> alive = alive_;
    wait(runs_[kind].closes() - RunLoop::uptime(), [this, alive, kind] {
        if (!alive.lock() || !runs_.contains(kind)) return;
        // A millisecond early is close enough: clocks drift by less.
        if (runs_[kind].closes() - RunLoop::uptime() < 0.001) {
            // Taken out before it is played, so an event arriving meanwhile opens a new run.
            const QList<CloudEvent> run = runs_.take(kind).events;
            if (const KindReceiver* r = receiver(kind); r && r->playRun) r->playRun(run);
        } else {
            scheduleRunCheck(kind);
        }
    });
}

int ArrivalGate::waiting() const {
    int count = 0;
    for (const Run& run : runs_) count += int(run.events.size());
    return count;
}
