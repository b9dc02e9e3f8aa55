#pragma once

#include <QList>
#include <QString>

#include <optional>

// The five games, in their fixed order.
enum class GameKind { xox, daily, quiz, draw, memory };

namespace GameKinds {

const QList<GameKind>& all();
QString rawValue(GameKind kind);
inline QString id(GameKind kind) {
    return rawValue(kind);
}
std::optional<GameKind> fromRaw(const QString& raw);
// Translated, except the noughts-and-crosses title "XOX".
QString title(GameKind kind);
QString subtitle(GameKind kind);
// "game_" and the raw value: an icon among the resources.
QString icon(GameKind kind);
QString emoji(GameKind kind);

}  // namespace GameKinds
