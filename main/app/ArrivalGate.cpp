#include "app/ArrivalGate.h"

#include "platform/EventKind.h"
#include "platform/RunLoop.h"

#include <algorithm>

ArrivalGate::ArrivalGate() = default;

void ArrivalGate::arrive(const CloudEvent& event) {
    const double now = RunLoop::uptime();
    const EventKindInfo* info = EventKinds::find(event.kind);
    if (info && info->kind == EventKind::list) {
        if (list_.isEmpty()) {
            listFirst_ = now;
            scheduleListCheck();
        }
        listLast_ = now;
        list_.append(event);
        return;
    }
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

double ArrivalGate::listCloses() const {
    return std::min(listLast_ + kListPause, listFirst_ + kListLongest);
}

void ArrivalGate::scheduleListCheck() {
    std::weak_ptr<bool> alive = alive_;
    wait(listCloses() - RunLoop::uptime(), [this, alive] {
        if (!alive.lock() || list_.isEmpty()) return;
        // A millisecond early is close enough: clocks drift by less.
        if (listCloses() - RunLoop::uptime() < 0.001) {
            closeListBatch();
        } else {
            scheduleListCheck();
        }
    });
}

void ArrivalGate::closeListBatch() {
    const QList<CloudEvent> batch = std::exchange(list_, {});
    if (playList) playList(batch);
}

int ArrivalGate::waiting() const {
    int count = int(list_.size());
    for (const Gate& gate : gates_) count += gate.waiting ? 1 : 0;
    return count;
}
