/*
 * Converts a side to its stored word and back; matching is case-sensitive and an unknown word
 * gives none.
 */
#include "games/Side.h"

namespace Sides {

QString rawValue(Side side) {
    return side == Side::me ? "me" : "partner";
}

std::optional<Side> fromRaw(const QString& raw) {
    if (raw == "me") return Side::me;
    if (raw == "partner") return Side::partner;
    return std::nullopt;
}

}  // namespace Sides
