/*
 * Writes the clock's current time, including any advance, as text.
 */
#include "Clock.h"

#include "Timestamps.h"

QString Clock::timestamp() const {
    return Timestamps::text(now());
}
