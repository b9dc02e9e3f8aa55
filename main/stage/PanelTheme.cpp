#include "stage/PanelTheme.h"

#include "platform/Settings.h"

namespace PanelThemes {

const QList<PanelTheme>& all() {
    static const QList<PanelTheme> themes{PanelTheme::light, PanelTheme::dark, PanelTheme::system};
    return themes;
}

QString rawValue(PanelTheme theme) {
    switch (theme) {
        case PanelTheme::light: return "Açık";
        case PanelTheme::dark: return "Koyu";
        case PanelTheme::system: return "Mac'e göre";
    }
    return {};
}

std::optional<PanelTheme> fromRaw(const QString& raw) {
    for (PanelTheme theme : all()) {
        if (rawValue(theme) == raw) return theme;
    }
    return std::nullopt;
}

std::optional<PanelTheme>& override() {
    static std::optional<PanelTheme> value;
    return value;
}

PanelTheme current() {
    if (override()) return *override();
    const QString stored = Settings::string("panelTheme");
    if (stored == rawValue(PanelTheme::dark)) return PanelTheme::dark;
    if (stored == rawValue(PanelTheme::system)) return PanelTheme::system;
    return PanelTheme::light;
}

void setCurrent(PanelTheme theme) { Settings::set("panelTheme", rawValue(theme)); }

}  // namespace PanelThemes
