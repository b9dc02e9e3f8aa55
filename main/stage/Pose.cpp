#include "stage/Pose.h"

#include <array>

namespace {

constexpr std::array<const char*, 18> kRawValues{
    "01_arms_up",  "02_wave",   "03_peek",      "04_kiss",        "05_envelope", "06_hug",
    "07_knock",    "08_sit",    "09_sleep",     "10_walk_a",      "11_walk_b",   "12_catch",
    "13_carry",    "14_side_hold", "15_surprised", "16_giggle",   "17_shy",      "18_miss_you",
};

}  // namespace

namespace Poses {

const QList<Pose>& all() {
    static const QList<Pose> poses = [] {
        QList<Pose> list;
        for (int i = 0; i < int(kRawValues.size()); ++i) list << Pose(i);
        return list;
    }();
    return poses;
}

QString rawValue(Pose pose) { return QString::fromLatin1(kRawValues[size_t(pose)]); }

std::optional<Pose> fromRaw(const QString& raw) {
    for (int i = 0; i < int(kRawValues.size()); ++i) {
        if (raw == QLatin1String(kRawValues[size_t(i)])) return Pose(i);
    }
    return std::nullopt;
}

}  // namespace Poses
