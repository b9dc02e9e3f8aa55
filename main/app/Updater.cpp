#include "app/Updater.h"

#include "platform/RunLoop.h"

namespace Updater {

void start() {
    static Timer timer;
    wait(45, [] { check(false); });
    timer.start(21600, [] { check(false); });
}

// The feed is read once the update window exists; until then a check finds nothing new.
void check(bool) {}

}  // namespace Updater
