#include "moments/JourneyBar.h"

JourneyBar& JourneyBar::shared() {
    static JourneyBar* bar = new JourneyBar;
    return *bar;
}
