#include "moments/JourneyBar.h"

#include "platform/Services.h"

JourneyBar& JourneyBar::shared() {
    return Services::get<JourneyBar>([] { return new JourneyBar; });
}
