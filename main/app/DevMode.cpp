/*
 * Keeps one yes or no in a service-held slot: the first call to on() fills it through decide(),
 * and later calls read the slot without looking at arguments or settings again.
 */
#include "app/DevMode.h"

#include "platform/Services.h"
#include "platform/Settings.h"

#include <QCoreApplication>

#include <optional>

namespace DevMode {

bool decide(const QStringList& arguments) {
    if (arguments.contains("--dev")) return true;
    if (Settings::contains("devMode")) return Settings::boolean("devMode");
    // No build of this program runs under the prototype's identifier.
    return false;
}

namespace {

struct Decision {
    // Empty until the first on(), so a decided false differs from not decided yet.
    std::optional<bool> value;
};

}  // namespace

Services::Maker state() {
    return Services::maker<Decision>([] { return new Decision; });
}

bool on() {
    std::optional<bool>& value = Services::get<Decision>().value;
    if (!value) value = decide(QCoreApplication::arguments());
    return *value;
}

}  // namespace DevMode
