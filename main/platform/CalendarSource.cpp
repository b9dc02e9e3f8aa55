/*
 * Holds the one calendar source that all callers share.
 */
#include "platform/CalendarSource.h"

#include "platform/ICalendarFolder.h"

namespace {
std::shared_ptr<CalendarSource>& installed() {
    static std::shared_ptr<CalendarSource> source;
    return source;
}
}  // namespace

CalendarSource& CalendarSource::current() {
    // Made on the first call, and again after use() was given none.
    if (!installed()) installed() = std::make_shared<ICalendarFolder>();
    return *installed();
}

void CalendarSource::use(std::shared_ptr<CalendarSource> source) {
    installed() = std::move(source);
}
