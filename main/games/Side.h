#pragma once

#include <QString>

#include <optional>

// Whose move or answer something is, from the holder's point of view.
enum class Side { me, partner };

namespace Sides {

QString rawValue(Side side);
std::optional<Side> fromRaw(const QString& raw);
inline Side other(Side side) {
    return side == Side::me ? Side::partner : Side::me;
}

}  // namespace Sides
