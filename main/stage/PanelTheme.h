#pragma once

#include "platform/Services.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// The panels' theme; raw values are the Turkish titles, stored as they are.
enum class PanelTheme { light, dark, system };

// A window's appearance, which every palette colour drawn in it follows.
enum class PanelAppearance { light, dark };

namespace PanelThemes {

const QList<PanelTheme>& all();
QString rawValue(PanelTheme theme);
std::optional<PanelTheme> fromRaw(const QString& raw);

// Set once at start-up by "--theme"; wins over the stored choice.
std::optional<PanelTheme>& override();
// The override, else the stored "panelTheme", else light.
PanelTheme current();
// Stores the choice; repaints nothing (callers then call apply()).
void setCurrent(PanelTheme theme);

// `system` follows the desktop: dark when the application palette's window
// colour is dark (the desktop's dark mode cannot be asked directly here).
bool systemIsDark();
bool isDark(PanelTheme theme);
PanelAppearance appearance(PanelTheme theme);

// The appearance a window was given; light for a window never given one.
// Widgets answer for the window they sit in.
PanelAppearance appearanceOf(const QWidget* widget);
void setAppearance(QWidget* window, PanelAppearance appearance);

// Marks a window as one that apply() re-themes: the home, partner, surprise
// and quick-note panels. Other panels keep the look they opened with.
void followTheme(QWidget* window);
// Gives every marked open window the current theme's appearance.
void apply();

// Where the override is kept: a service of the program.
Services::Maker overrideState();

}  // namespace PanelThemes
