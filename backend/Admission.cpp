#include "Admission.h"

#include <time.h>

bool Admission::takesTurn(qint64 receivedNs, qint64 nowNs) {
    const qint64 waited = nowNs - receivedNs;
    if (waited > limits_.shedAfterNs) {
        const qint64 until = nowNs + limits_.holdNs;
        qint64 seen = shedUntilNs_.load(std::memory_order_relaxed);
        while (seen < until &&
               !shedUntilNs_.compare_exchange_weak(seen, until, std::memory_order_relaxed)) {
        }
    }
    return waited <= limits_.maxWaitNs;
}

qint64 Admission::nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
