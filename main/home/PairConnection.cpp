/*
 * Copies the cloud client's state into a plain value and ties callers to the client's signals.
 */
#include "home/PairConnection.h"

#include "cloud/CoupleCloud.h"

PairConnection PairConnection::of(const CoupleCloud& cloud) {
    // Filled by position, so the order must match the order of the struct's fields. partnerLeft()
    // is static and does not depend on `cloud`.
    return {cloud.status(),  cloud.partnerName(), cloud.live(),
            cloud.trouble(), cloud.sendOutcome(), CoupleCloud::partnerLeft()};
}

PairConnection PairConnection::now() {
    return of(CoupleCloud::shared());
}

void PairConnection::watch(QObject* context, const std::function<void()>& changed) {
    CoupleCloud& cloud = CoupleCloud::shared();
    for (auto signal : {&CoupleCloud::statusChanged, &CoupleCloud::partnerNameChanged,
                        &CoupleCloud::liveChanged, &CoupleCloud::reachableChanged}) {
        QObject::connect(&cloud, signal, context, changed);
    }
}
