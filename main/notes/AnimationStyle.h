#pragma once

#include <QList>
#include <QString>

#include <optional>

// How often a partner's note arrives with the full character scene.
enum class AnimationStyle { show, balanced, simple };

namespace AnimationStyles {

// show, balanced, simple.
const QList<AnimationStyle>& all();
// "Şov", "Dengeli", "Sade": what "animationStyle" stores.
QString rawValue(AnimationStyle style);
std::optional<AnimationStyle> fromRaw(const QString& raw);
// The translated menu and settings title.
QString title(AnimationStyle style);

}  // namespace AnimationStyles
