#pragma once

#include "Figures.h"

#include <QPointF>
#include <QSize>

namespace Figures {

// Figure space: origin on the ground under the figure's centre, x to the
// right, y down, units are pixels at scale 1.
namespace Proportions {
constexpr qreal kUpperArm = 46;
constexpr qreal kForearm = 44;
constexpr qreal kThigh = 43;
constexpr qreal kShin = 43;
constexpr qreal kTorso = 84;     // hip centre to neck
constexpr qreal kHeadRise = 70;  // neck to head centre: the chin overlaps the torso
constexpr qreal kShoulderX = 35;
constexpr qreal kShoulderDrop = 19;  // below the neck
constexpr qreal kHipX = 19;
}  // namespace Proportions

enum class Frame { Standing, Sitting, Peek };

enum class Eyes { Open, Wide, Happy, Closed, Wink };
enum class Mouth { Smile, Grin, Open, Pucker, O, Wobbly, Frown, Snooze };
enum class Brows { Relaxed, Raised, Sad };

enum class Grip { Mitten, Open, BigFist };
// Back limbs go behind the torso. Side arms come out from behind the torso
// but over the head and hair (raised arms), Front arms lie over the torso,
// OverHead arms over the face.
enum class Layer { Back, Side, Front, OverHead };

enum class Prop { None, Envelope, Box, Heart };
enum class Effect {
    None,
    Sparkles,
    WaveLines,
    KnockLines,
    Zzz,
    Exclaim,
    Giggles,
    FloatHeart,
    Hearts
};

// Arm and leg targets use "outward" axes: x points away from the body on that
// side, so symmetric poses read the same numbers for both sides.
struct Arm {
    QPointF hand{};         // relative to the shoulder
    QPointF elbow{1, 0.5};  // the direction the elbow prefers
    Grip grip = Grip::Mitten;
    Layer layer = Layer::Front;
};

struct Leg {
    QPointF foot{2, 84};  // ankle, relative to the hip joint
    QPointF knee{0.4, -0.2};
    qreal toe = 3;        // foot centre beyond the ankle, outward
    qreal footAngle = 0;  // degrees, positive turns the toes up and out
    Layer layer = Layer::Front;
};

struct Face {
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    Brows brows = Brows::Relaxed;
    QPointF gaze{};      // pupil shift, in eye widths
    qreal blush = 0.55;  // opacity of the cheeks
    bool blushLines = false;
    bool tear = false;
};

struct Rig {
    Frame frame = Frame::Standing;
    QPointF hip{0, -108};  // pelvis centre; standing feet end on the ground
    qreal lean = 0;        // torso tilt about the hip, degrees clockwise
    qreal headTilt = 0;    // degrees clockwise, about the neck
    QPointF headShift{};
    qreal turn = 0;  // 0 faces the viewer, 1 is a three-quarter view to the right
    Arm left{};      // screen left
    Arm right{};
    Leg leftLeg{};
    Leg rightLeg{};
    Face face{};
    Prop prop = Prop::None;
    Effect effect = Effect::None;
};

Rig rigFor(Pose pose);

// Canvas size at scale 1 and where the figure-space origin sits on it.
QSize canvasSize(Frame frame);
QPointF canvasOrigin(Frame frame);

}  // namespace Figures
