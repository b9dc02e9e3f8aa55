// Send queue and event delivery: first versions that accept nothing yet.
#include "cloud/CoupleCloud.h"

#include "notes/OutItem.h"

void CoupleCloud::loadQueue() {}

void CoupleCloud::forward(const OutItem&) {}

Task<void> CoupleCloud::flush() {
    co_return;
}

Task<void> CoupleCloud::catchUp() {
    co_return;
}

Task<void> CoupleCloud::skipHistory() {
    co_return;
}
