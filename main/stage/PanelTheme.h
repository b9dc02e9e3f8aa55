#pragma once

#include <QList>
#include <QString>

#include <optional>

// The panels' theme; raw values are the Turkish titles, stored as they are.
enum class PanelTheme { light, dark, system };

namespace PanelThemes {

const QList<PanelTheme>& all();
QString rawValue(PanelTheme theme);
std::optional<PanelTheme> fromRaw(const QString& raw);

// Set once at start-up by "--theme"; wins over the stored choice.
std::optional<PanelTheme>& override();
// The override, else the stored "panelTheme", else light.
PanelTheme current();
void setCurrent(PanelTheme theme);

}  // namespace PanelThemes
