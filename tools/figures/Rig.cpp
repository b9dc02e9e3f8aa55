/*
 * Holds the poses as joint tables and places figure space on the canvas. A rig names targets,
 * where a hand or ankle should be and which way the elbow or knee prefers to bend, and leaves the
 * joints between to the painter. Poses state only what differs from the defaults in Rig, so
 * changing a default moves every pose that relies on it. Lookups hand out copies, which leaves the
 * tables untouched.
 */
#include "Rig.h"

#include <array>

namespace Figures {

namespace {

// Arms hang with the hands beside the hips; the elbows bend a little outward.
constexpr Arm kRelaxed{.hand = {14, 84}, .elbow = {1, 0}};
// Puts the ankles 10 px outward of the hip joints instead of the default 2. The reach, about 83.6,
// stays under the 86 px of thigh plus shin, so the knees are nearly straight.
constexpr Leg kWide{.foot = {10, 83}, .footAngle = 8};

// Walking and sitting are a three-quarter view to the right, which brings the left limbs
// nearer the viewer; the far ones are drawn behind the torso.
constexpr QPointF kWalkHip{0, -100};
// Left of centre, to make room for the legs on the right, and 20 px above the seat.
constexpr QPointF kSeatHip{-18, -20};
// Seated legs stretch forward (to the right) along the seat, toes up.
constexpr Leg kNearSeated{.foot = {-96, -8}, .knee = {0, -1}, .toe = -6, .footAngle = -70};
// Outward x already points right on this side, so 84 here and -96 on the near leg both reach to
// the right. Toe offset and foot angle flip sign for the same reason.
constexpr Leg kFarSeated{
    .foot = {84, -16}, .knee = {0, -1}, .toe = 6, .footAngle = 70, .layer = Layer::Back};
// The walking hip is 8 px lower than the standing one and this foot target 8 px shorter, 76
// against 84, so the ankle keeps its standing height: -100 + 76 = -108 + 84 = -24. The negative
// knee x bends a left knee forward, to the right.
constexpr Leg kNearForward{.foot = {-42, 76}, .knee = {-1, -0.3}, .toe = -10};
// Trailing foot: 70 instead of 76 lifts the ankle another 6 px, and the foot angle tips the heel
// up.
constexpr Leg kNearBack{.foot = {20, 70}, .knee = {-1, 0}, .toe = -10, .footAngle = 24};
// The far pair mirrors the signs of the near pair, since right limbs count outward as forward.
// Each walk frame combines one forward leg with the opposite back leg.
constexpr Leg kFarForward{.foot = {22, 76}, .knee = {1, -0.3}, .toe = 10, .layer = Layer::Back};
constexpr Leg kFarBack{
    .foot = {-40, 70}, .knee = {1, 0}, .toe = 10, .footAngle = -24, .layer = Layer::Back};

// The pose is the search key, so an entry's position in the table carries no meaning.
struct Entry {
    Pose pose;
    Rig rig;
};

// Designated initialisers must follow the field order in Rig.h, and whatever they omit keeps its
// default. A negative hand x reaches inward: in Shy, -24 from shoulders 35 px off centre brings
// each hand to about 11 px from the middle. The size is written by hand. Too many entries fail to
// compile, but too few are padded with default rigs keyed to the first pose, ArmsUp, so raise the
// count together with the table.
const std::array<Entry, 18> kPoses{{
    {Pose::ArmsUp,
     {.left = {.hand = {72, -76}, .grip = Grip::Open, .layer = Layer::Side},
      .right = {.hand = {72, -76}, .grip = Grip::Open, .layer = Layer::Side},
      .leftLeg = kWide,
      .rightLeg = kWide,
      .face = {.eyes = Eyes::Happy, .mouth = Mouth::Open, .blush = 0.7},
      .effect = Effect::Sparkles}},
    {Pose::Wave,
     {.headTilt = -5,
      .left = kRelaxed,
      .right = {.hand = {48, -62}, .elbow = {1, 0.7}, .grip = Grip::Open, .layer = Layer::Side},
      .face = {.mouth = Mouth::Grin},
      .effect = Effect::WaveLines}},
    {Pose::Peek, {.frame = Frame::Peek, .face = {.gaze = {0, -0.15}, .blush = 0.6}}},
    {Pose::Kiss,
     {.headTilt = 6,
      .left = kRelaxed,
      .right = {.hand = {6, -40}, .elbow = {1, 0.9}, .layer = Layer::OverHead},
      .face = {.eyes = Eyes::Wink, .mouth = Mouth::Pucker, .blush = 0.8},
      .effect = Effect::FloatHeart}},
    {Pose::Envelope,
     {.left = {.hand = {12, 40}, .elbow = {1, 0.3}},
      .right = {.hand = {12, 40}, .elbow = {1, 0.3}},
      .face = {.mouth = Mouth::Grin, .blush = 0.65},
      .prop = Prop::Envelope}},
    {Pose::Hug,
     {.left = {.hand = {96, -34}, .elbow = {0, 1}, .grip = Grip::Open, .layer = Layer::Side},
      .right = {.hand = {96, -34}, .elbow = {0, 1}, .grip = Grip::Open, .layer = Layer::Side},
      .leftLeg = kWide,
      .rightLeg = kWide,
      .face = {.eyes = Eyes::Happy, .mouth = Mouth::Open, .blush = 0.8},
      .effect = Effect::Hearts}},
    {Pose::Knock,
     {.left = kRelaxed,
      .right = {.hand = {44, -38}, .elbow = {1, 0.8}, .grip = Grip::BigFist, .layer = Layer::Side},
      .face = {.mouth = Mouth::Grin},
      .effect = Effect::KnockLines}},
    {Pose::Sit,
     {.frame = Frame::Sitting,
      .hip = kSeatHip,
      .headTilt = -4,
      .turn = 1,
      .left = {.hand = {-62, 44}, .elbow = {0, 1}},
      .right = {.hand = {-4, 58}, .elbow = {1, 0.5}, .layer = Layer::Back},
      .leftLeg = kNearSeated,
      .rightLeg = kFarSeated,
      .face = {.mouth = Mouth::Smile}}},
    {Pose::Sleep,
     {.frame = Frame::Sitting,
      .hip = kSeatHip,
      .lean = 3,
      .headTilt = 16,
      .headShift = {6, 8},
      .turn = 1,
      .left = {.hand = {-62, 44}, .elbow = {0, 1}},
      .right = {.hand = {-4, 58}, .elbow = {1, 0.5}, .layer = Layer::Back},
      .leftLeg = kNearSeated,
      .rightLeg = kFarSeated,
      .face = {.eyes = Eyes::Closed, .mouth = Mouth::Snooze, .blush = 0.6},
      .effect = Effect::Zzz}},
    {Pose::WalkA,
     {.hip = kWalkHip,
      .headTilt = 3,
      .turn = 1,
      .left = {.hand = {46, 70}, .elbow = {-0.3, 1}},
      .right = {.hand = {46, 70}, .elbow = {-0.3, 1}, .layer = Layer::Back},
      .leftLeg = kNearForward,
      .rightLeg = kFarBack,
      .face = {.mouth = Mouth::Grin, .gaze = {0.2, 0}}}},
    {Pose::WalkB,
     {.hip = kWalkHip,
      .headTilt = 3,
      .turn = 1,
      .left = {.hand = {-66, 62}, .elbow = {0.3, 1}},
      .right = {.hand = {-46, 70}, .elbow = {0.3, 1}, .layer = Layer::Back},
      .leftLeg = kNearBack,
      .rightLeg = kFarForward,
      .face = {.mouth = Mouth::Grin, .gaze = {0.2, 0}}}},
    {Pose::Catch,
     {.left = {.hand = {54, -60}, .elbow = {1, 1}, .grip = Grip::Open, .layer = Layer::Side},
      .right = {.hand = {54, -60}, .elbow = {1, 1}, .grip = Grip::Open, .layer = Layer::Side},
      .leftLeg = kWide,
      .rightLeg = kWide,
      .face = {.mouth = Mouth::Open, .brows = Brows::Raised, .gaze = {0, -0.35}}}},
    {Pose::Carry,
     {.left = {.hand = {24, 42}, .elbow = {1, 0}},
      .right = {.hand = {24, 42}, .elbow = {1, 0}},
      .leftLeg = kWide,
      .rightLeg = kWide,
      .face = {.mouth = Mouth::Grin},
      .prop = Prop::Box}},
    {Pose::SideHold,
     {.headTilt = 5,
      .left = kRelaxed,
      .right = {.hand = {62, 48}, .elbow = {0, 1}, .grip = Grip::Open},
      .face = {.mouth = Mouth::Smile, .gaze = {0.25, 0.1}}}},
    {Pose::Surprised,
     {.headShift = {0, -3},
      .left = {.hand = {36, -42}, .elbow = {1, 0.8}, .grip = Grip::Open, .layer = Layer::Side},
      .right = {.hand = {36, -42}, .elbow = {1, 0.8}, .grip = Grip::Open, .layer = Layer::Side},
      .leftLeg = kWide,
      .rightLeg = kWide,
      .face = {.eyes = Eyes::Wide, .mouth = Mouth::O, .brows = Brows::Raised, .blush = 0.4},
      .effect = Effect::Exclaim}},
    {Pose::Giggle,
     {.headTilt = -7,
      .left = {.hand = {-24, 48}, .elbow = {1, 0.3}},
      .right = {.hand = {-6, -40}, .elbow = {1, 0.9}, .layer = Layer::OverHead},
      .face = {.eyes = Eyes::Happy, .mouth = Mouth::Grin, .blush = 0.85},
      .effect = Effect::Giggles}},
    {Pose::Shy,
     {.headTilt = 7,
      .headShift = {0, 4},
      .left = {.hand = {-24, 56}, .elbow = {1, 0.2}},
      .right = {.hand = {-24, 56}, .elbow = {1, 0.2}},
      .leftLeg = {.foot = {-2, 84}, .toe = -2, .footAngle = -14},
      .rightLeg = {.foot = {-2, 84}, .toe = -2, .footAngle = -14},
      .face = {.mouth = Mouth::Wobbly,
               .brows = Brows::Sad,
               .gaze = {-0.3, 0.4},
               .blush = 1.0,
               .blushLines = true}}},
    {Pose::MissYou,
     {.headTilt = -8,
      .left = {.hand = {-8, 30}, .elbow = {1, 0.6}},
      .right = {.hand = {-8, 30}, .elbow = {1, 0.6}},
      .face = {.mouth = Mouth::Frown, .brows = Brows::Sad, .gaze = {0, -0.15}, .tear = true},
      .prop = Prop::Heart}},
}};

}  // namespace

// A linear search that stops at the first match, so a second entry for the same pose would have no
// effect. A pose without an entry gets the default rig: standing, facing the viewer, arms and legs
// at their default targets.
Rig rigFor(Pose pose) {
    for (const Entry& entry : kPoses)
        if (entry.pose == pose) return entry.rig;
    return {};
}

// The width is the same for every frame, so figures stay horizontally aligned when a sprite
// changes pose; only the height follows the frame.
QSize canvasSize(Frame frame) {
    switch (frame) {
        case Frame::Standing:
            return {320, 400};
        case Frame::Sitting:
            return {320, 330};
        case Frame::Peek:
            return {320, 200};
    }
    // A default QSize is invalid, -1 by -1, not empty at zero.
    return {};
}

// Adding this point to a figure-space position gives its canvas pixel at scale 1. Standing has its
// origin at (160, 392), so the default hip at (0, -108) lands on (160, 284); sitting has it at
// (160, 322) and peeking at (160, 200).
QPointF canvasOrigin(Frame frame) {
    const QSize size = canvasSize(frame);
    // The peek pose grips the image's bottom edge, so it gets no margin.
    const qreal margin = frame == Frame::Peek ? 0 : 8;
    return {size.width() / 2.0, size.height() - margin};
}

}  // namespace Figures
