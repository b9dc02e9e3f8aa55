#pragma once

#include <QList>
#include <QString>

#include <optional>

// The 18 character poses; the raw value is the sprite's file name.
enum class Pose {
    armsUp,
    wave,
    peek,
    kiss,
    envelope,
    hug,
    knock,
    sit,
    sleep,
    walkA,
    walkB,
    catching,
    carry,
    sideHold,
    surprised,
    giggle,
    shy,
    missYou,
};

namespace Poses {

const QList<Pose>& all();
QString rawValue(Pose pose);
// Exactly the 18 raw values.
std::optional<Pose> fromRaw(const QString& raw);

}  // namespace Poses
