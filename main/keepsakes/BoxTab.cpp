/*
 * Lists the tabs in bar order and turns each into its title and back; the way back searches
 * through rawValue(), so each title is written in one place.
 */
#include "keepsakes/BoxTab.h"

namespace BoxTabs {

const QList<BoxTab>& all() {
    static const QList<BoxTab> tabs{BoxTab::list, BoxTab::drawer, BoxTab::letters, BoxTab::stamps};
    return tabs;
}

QString rawValue(BoxTab tab) {
    switch (tab) {
        case BoxTab::list:
            return QStringLiteral("Liste");
        case BoxTab::drawer:
            return QStringLiteral("Çekmece");
        case BoxTab::letters:
            return QStringLiteral("Mektuplar");
        case BoxTab::stamps:
            return QStringLiteral("Pullar");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<BoxTab> fromRaw(const QString& raw) {
    for (BoxTab tab : all()) {
        if (rawValue(tab) == raw) return tab;
    }
    return std::nullopt;
}

}  // namespace BoxTabs
