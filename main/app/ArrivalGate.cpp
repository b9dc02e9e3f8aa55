#include "app/ArrivalGate.h"

#include "platform/EventKind.h"
#include "platform/RunLoop.h"

#include <algorithm>

ArrivalGate::ArrivalGate() = default;

void ArrivalGate::arrive(const CloudEvent& event) {
    const double now = RunLoop::uptime();
    if (comesInRuns && comesInRuns(event.kind)) {
        const bool opens = !runs_.contains(event.kind);
        Run& run = runs_[event.kind];
        if (opens) run.first = now;
        run.last = now;
        run.events.append(event);
        if (opens) scheduleRunCheck(event.kind);
        return;
    }
    const EventKindInfo* info = EventKinds::find(event.kind);
    if (!info || !info->coolDown) {
        if (play) play(event);
        return;
    }

    const QString key = *info->coolDown;
    Gate& gate = gates_[key];
    if (gate.waiting) {
        gate.waiting = event;  // the newest stands for the ones already waiting
        return;
    }
    if (!gate.last || now - *gate.last >= info->coolDownSeconds) {
        gate.last = now;
        if (play) play(event);
        return;
    }
    gate.waiting = event;
    std::weak_ptr<bool> alive = alive_;
    wait(*gate.last + info->coolDownSeconds - now, [this, alive, key] {
        if (alive.lock()) open(key);
    });
}

void ArrivalGate::open(const QString& key) {
    Gate& gate = gates_[key];
    if (!gate.waiting) return;
    gate.last = RunLoop::uptime();
    const CloudEvent event = *std::exchange(gate.waiting, std::nullopt);
    if (play) play(event);
}

double ArrivalGate::Run::closes() const {
    return std::min(last + kRunPause, first + kRunLongest);
}

void ArrivalGate::scheduleRunCheck(const QString& kind) {
    std::weak_ptr<bool> alive = alive_;
    wait(runs_[kind].closes() - RunLoop::uptime(), [this, alive, kind] {
        if (!alive.lock() || !runs_.contains(kind)) return;
        // A millisecond early is close enough: clocks drift by less.
        if (runs_[kind].closes() - RunLoop::uptime() < 0.001) {
            const QList<CloudEvent> run = runs_.take(kind).events;
            if (playRun) playRun(run);
        } else {
            scheduleRunCheck(kind);
        }
    });
}

int ArrivalGate::waiting() const {
    int count = 0;
    for (const Run& run : runs_) count += int(run.events.size());
    for (const Gate& gate : gates_) count += gate.waiting ? 1 : 0;
    return count;
}
