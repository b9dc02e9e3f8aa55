/*
 * Turns the chosen panel theme into a light or dark look for windows. The choice is the override,
 * else the stored string, else light, and `system` is settled by the desktop palette. The result
 * lives as a dynamic property on the top-level window, where widgets look it up through
 * appearanceOf(). After setCurrent(), apply() carries the new look to open windows that
 * followTheme() has marked.
 */
#include "stage/PanelTheme.h"

#include "platform/Services.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {

constexpr const char* kAppearanceProperty = "zinvoDarkAppearance";
constexpr const char* kFollowsProperty = "zinvoFollowsTheme";

}  // namespace

namespace PanelThemes {

const QList<PanelTheme>& all() {
    static const QList<PanelTheme> themes{PanelTheme::light, PanelTheme::dark, PanelTheme::system};
    return themes;
}

// These strings are what the settings hold, so a changed spelling makes an already saved choice
// unreadable and current() falls back to light.
QString rawValue(PanelTheme theme) {
    switch (theme) {
        case PanelTheme::light:
            return "Açık";
        case PanelTheme::dark:
            return "Koyu";
        case PanelTheme::system:
            return "Mac'e göre";
    }
    return {};
}

// The match is exact; an empty or unknown string gives nullopt, not a default theme.
std::optional<PanelTheme> fromRaw(const QString& raw) {
    for (PanelTheme theme : all()) {
        if (rawValue(theme) == raw) return theme;
    }
    return std::nullopt;
}

namespace {

struct Override {
    std::optional<PanelTheme> value;
};

}  // namespace

Services::Maker overrideState() {
    return Services::maker<Override>([] { return new Override; });
}

std::optional<PanelTheme>& override() {
    return Services::get<Override>().value;
}

PanelTheme current() {
    if (override()) return *override();
    const QString stored = Settings::string("panelTheme");
    if (stored == rawValue(PanelTheme::dark)) return PanelTheme::dark;
    if (stored == rawValue(PanelTheme::system)) return PanelTheme::system;
    return PanelTheme::light;
}

void setCurrent(PanelTheme theme) {
    Settings::set("panelTheme", rawValue(theme));
}

// Lightness is the mean of the largest and smallest channel: a window colour of #202020 gives
// about 0.125, which counts as dark.
bool systemIsDark() {
    // Qt 6.4 has no colour-scheme query; the palette is what the desktop set.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

bool isDark(PanelTheme theme) {
    switch (theme) {
        case PanelTheme::light:
            return false;
        case PanelTheme::dark:
            return true;
        case PanelTheme::system:
            return systemIsDark();
    }
    return false;
}

PanelAppearance appearance(PanelTheme theme) {
    return isDark(theme) ? PanelAppearance::dark : PanelAppearance::light;
}

// The property is read from the enclosing window. One never set reads as false, hence light.
PanelAppearance appearanceOf(const QWidget* widget) {
    if (!widget) return PanelAppearance::light;
    const QWidget* window = widget->window();
    return window->property(kAppearanceProperty).toBool() ? PanelAppearance::dark
                                                          : PanelAppearance::light;
}

// Pass the top-level window itself: appearanceOf() does not look at a property set on a child.
void setAppearance(QWidget* window, PanelAppearance appearance) {
    if (!window) return;
    window->setProperty(kAppearanceProperty, appearance == PanelAppearance::dark);
    window->update();
}

void followTheme(QWidget* window) {
    if (window) window->setProperty(kFollowsProperty, true);
}

void apply() {
    const PanelAppearance target = appearance(current());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->property(kFollowsProperty).toBool()) continue;
        setAppearance(window, target);
        // Children paint with their window's appearance; repaint them all.
        for (QWidget* child : window->findChildren<QWidget*>()) child->update();
    }
}

}  // namespace PanelThemes
