/*
 * Keeps a sliding window of monotonic times per key. exhausted() prunes and answers without
 * recording anything, and note() records without judging, so the caller chooses which events
 * count.
 */
#include "RateLimiter.h"

#include "Clock.h"

namespace {

constexpr qint64 kWindowMs = 60 * 1000;

}  // namespace

RateLimiter::RateLimiter(const Clock& clock, int perMinute)
    : clock_(clock), perMinute_(perMinute) {}

bool RateLimiter::exhausted(const QString& key) {
    const qint64 now = clock_.elapsedMs();
    forgetSilentKeys(now);
    const auto it = times_.find(key);
    if (it == times_.end()) return perMinute_ <= 0;
    while (!it->isEmpty() && now - it->first() >= kWindowMs) it->removeFirst();
    if (it->isEmpty()) {
        times_.erase(it);
        return perMinute_ <= 0;
    }
    // With perMinute_ at 5, the fifth event noted inside 60,000 ms makes this true, and it turns
    // false again once the oldest of the five reaches that age.
    return it->size() >= perMinute_;
}

void RateLimiter::note(const QString& key) {
    times_[key].append(clock_.elapsedMs());
}

void RateLimiter::forgetSilentKeys(qint64 now) {
    // A full pass a few times a minute keeps the cost per call constant.
    if (now - lastSweep_ < kWindowMs / 4) return;
    lastSweep_ = now;
    for (auto it = times_.begin(); it != times_.end();) {
        if (it->isEmpty() || now - it->last() >= kWindowMs)
            it = times_.erase(it);
        else
            ++it;
    }
}
