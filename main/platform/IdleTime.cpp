/*
 * Holds the one IdleTime in use, created on demand; a reference from current() may dangle once
 * use() replaces the object.
 */
#include "platform/IdleTime.h"

#include "platform/LinuxIdleTime.h"

namespace {
std::shared_ptr<IdleTime>& installed() {
    static std::shared_ptr<IdleTime> idle;
    return idle;
}
}  // namespace

IdleTime& IdleTime::current() {
    if (!installed()) installed() = std::make_shared<LinuxIdleTime>();
    return *installed();
}

void IdleTime::use(std::shared_ptr<IdleTime> idle) {
    installed() = std::move(idle);
}
