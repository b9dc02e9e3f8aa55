/*
 * Judges each turn by its own wait and, when that wait shows a queue, pushes forward the one
 * deadline that arrivals are checked against.
 */
#include "Admission.h"

#include <time.h>

bool Admission::takesTurn(qint64 receivedNs, qint64 nowNs, int othersWaiting) {
    note(nowNs - receivedNs, nowNs, othersWaiting);
    return nowNs - receivedNs <= limits_.maxWaitNs;
}

void Admission::note(qint64 waitedNs, qint64 nowNs, int othersWaiting) {
    if (waitedNs <= limits_.shedAfterNs || othersWaiting < limits_.queueAt) return;
    const qint64 until = nowNs + limits_.holdNs;
    qint64 seen = shedUntilNs_.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once another thread has stored a later
    // deadline.
    while (seen < until &&
           !shedUntilNs_.compare_exchange_weak(seen, until, std::memory_order_relaxed)) {
    }
}

qint64 Admission::nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
