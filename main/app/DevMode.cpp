#include "app/DevMode.h"

#include "platform/Settings.h"

#include <QCoreApplication>

namespace DevMode {

bool decide(const QStringList& arguments) {
    if (arguments.contains("--dev")) return true;
    if (Settings::contains("devMode")) return Settings::boolean("devMode");
    // No build of this program runs under the prototype's identifier.
    return false;
}

bool on() {
    static const bool value = decide(QCoreApplication::arguments());
    return value;
}

}  // namespace DevMode
