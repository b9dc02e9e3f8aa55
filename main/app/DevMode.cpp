#include "app/DevMode.h"

#include "platform/Settings.h"

#include <QCoreApplication>

namespace DevMode {

bool on() {
    // Fixed for the run at first use.
    static const bool value = [] {
        if (QCoreApplication::arguments().contains("--dev")) return true;
        if (Settings::contains("devMode")) return Settings::boolean("devMode");
        // No build of this program runs under the prototype's identifier.
        return false;
    }();
    return value;
}

}  // namespace DevMode
