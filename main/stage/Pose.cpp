/*
 * Ties each pose to its raw text through one table, which the listing, the pose-to-text lookup and
 * the parsing all read, so the two directions cannot drift apart.
 */
#include "stage/Pose.h"

#include "platform/RawEnum.h"

namespace {

const RawEnum<Pose>& poses() {
    // Built on the first call and kept for the rest of the run; the language runs this
    // initialisation once even if several threads arrive together.
    static const RawEnum<Pose> table{
        {Pose::armsUp, "01_arms_up"},
        {Pose::wave, "02_wave"},
        {Pose::peek, "03_peek"},
        {Pose::kiss, "04_kiss"},
        {Pose::envelope, "05_envelope"},
        {Pose::hug, "06_hug"},
        {Pose::knock, "07_knock"},
        {Pose::sit, "08_sit"},
        {Pose::sleep, "09_sleep"},
        {Pose::walkA, "10_walk_a"},
        {Pose::walkB, "11_walk_b"},
        {Pose::catching, "12_catch"},
        {Pose::carry, "13_carry"},
        {Pose::sideHold, "14_side_hold"},
        {Pose::surprised, "15_surprised"},
        {Pose::giggle, "16_giggle"},
        {Pose::shy, "17_shy"},
        {Pose::missYou, "18_miss_you"},
    };
    return table;
}

}  // namespace

namespace Poses {

const QList<Pose>& all() {
    return poses().all();
}
QString rawValue(Pose pose) {
    return poses().raw(pose);
}
std::optional<Pose> fromRaw(const QString& raw) {
    return poses().parse(raw);
}

}  // namespace Poses
