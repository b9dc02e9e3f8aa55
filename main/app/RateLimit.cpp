/*
 * Keeps a sliding hour of delivery times. exceeded() drops the old ones but adds none, so a
 * delivery counts only once record() is called: three recent moments answer false, four true.
 */
#include "app/RateLimit.h"

#include "platform/RunLoop.h"
#include "platform/Services.h"

namespace {
constexpr qint64 kWindowSeconds = 3600;

QList<QDateTime>& deliveries() {
    return Services::get<RateLimit::Deliveries>().moments;
}
}  // namespace

namespace RateLimit {

bool exceeded() {
    const QDateTime cutoff = RunLoop::now().addSecs(-kWindowSeconds);
    deliveries().removeIf([&](const QDateTime& moment) { return moment < cutoff; });
    return deliveries().size() >= perHour;
}

void record() {
    deliveries().append(RunLoop::now());
}

void reset() {
    deliveries().clear();
}

}  // namespace RateLimit
