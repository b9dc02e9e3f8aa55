/*
 * Draws a cartoon figure from a look (shapes and colours) and a rig (pose, face, prop, effect).
 * The constructor works out the joints and then calls the add functions from back to front; these
 * turn shapes into a list of parts in shared image coordinates, and render() paints that list at a
 * chosen scale. The add functions share two pieces of state: frame_, the transform applied to
 * whatever is added next, and clip_, stored with the part. The order of the calls is the stacking
 * order, and some steps need results of earlier ones, such as the torso's shape. Y grows downward
 * throughout.
 */
#include "FigurePainter.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Figures {

using namespace Proportions;

namespace {

const QColor kInk(0x3b, 0x2a, 0x30);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kMouth(0xc9, 0x48, 0x5b);
const QColor kTongue(0xff, 0x97, 0xa6);
const QColor kBlush(0xff, 0x86, 0x9c);
const QColor kBlushLine(0xe5, 0x5f, 0x7a);
const QColor kHeart(0xf4, 0x68, 0x7e);
const QColor kPaper(0xff, 0xfa, 0xf0);
const QColor kCardboard(0xe8, 0xb9, 0x83);
const QColor kTape(0xf7, 0xda, 0xad);
const QColor kGold(0xff, 0xd4, 0x5c);
const QColor kTear(0xa8, 0xdb, 0xf7);
const QColor kSnore(0x9d, 0xb8, 0xec);

constexpr qreal kOutline = 4.5;  // how far the silhouette line reaches past the outer edge
// Centred on a part's edge, it reaches 1.75 outward and so stays within the 4.5 of the silhouette.
constexpr qreal kInnerLine = 3.5;
constexpr qreal kFaceLine = 4.5;
constexpr qreal kArmWidth = 24;
constexpr qreal kLegWidth = 27;
// Three more than half the arm's width, so the hand bulges a little past the wrist on both sides.
constexpr qreal kHandRadius = 15;

QPainterPath ellipse(QPointF c, qreal rx, qreal ry) {
    QPainterPath p;
    p.addEllipse(c, rx, ry);
    return p;
}

QPainterPath circle(QPointF c, qreal r) {
    return ellipse(c, r, r);
}

QPainterPath toPath(const QRectF& rect) {
    QPainterPath p;
    p.addRect(rect);
    return p;
}

// Qt applies the steps to a point in reverse: `about` moves to the origin, the turn follows, then
// it moves back. Positive degrees turn clockwise on screen, as y grows downward.
QPainterPath rotated(const QPainterPath& path, qreal degrees, QPointF about) {
    QTransform t;
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t.map(path);
}

// Mirrors about x = 0 of the path's own coordinates, so the path must still be centred on the body
// or head when this is called; shifts come afterwards.
QPainterPath mirrored(const QPainterPath& path) {
    return QTransform::fromScale(-1, 1).map(path);
}

// A line turned into a fillable shape with round ends, so limbs get outlines
// like every other part.
QPainterPath thick(const QPainterPath& line, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges the overlaps a stroke makes at a bend. Without it the elbow or knee
    // would show stray lines once the part is outlined.
    return stroker.createStroke(line).simplified();
}

QPainterPath segment(QPointF a, QPointF b) {
    QPainterPath p(a);
    p.lineTo(b);
    return p;
}

// Starts at the lower tip and runs up the left side, through the notch and down the right. For a
// width of 20, s is 10, so the tip lies 9.5 below the centre and the notch 4 above it.
QPainterPath heart(QPointF c, qreal width) {
    const qreal s = width / 2;
    QPainterPath p(c + QPointF(0, s * 0.95));
    p.cubicTo(c + QPointF(-s * 0.55, s * 0.55), c + QPointF(-s * 1.2, s * 0.05),
              c + QPointF(-s * 0.95, -s * 0.5));
    p.cubicTo(c + QPointF(-s * 0.7, -s * 1.05), c + QPointF(-s * 0.05, -s * 0.95),
              c + QPointF(0, -s * 0.4));
    p.cubicTo(c + QPointF(s * 0.05, -s * 0.95), c + QPointF(s * 0.7, -s * 1.05),
              c + QPointF(s * 0.95, -s * 0.5));
    p.cubicTo(c + QPointF(s * 1.2, s * 0.05), c + QPointF(s * 0.55, s * 0.55),
              c + QPointF(0, s * 0.95));
    p.closeSubpath();
    return p;
}

QPainterPath sparkle(QPointF c, qreal r) {
    // The control points sit close to the centre, which pulls the four sides inward into a star.
    // With a radius of 15 they are 2.1 away from it on both axes.
    const qreal k = r * 0.14;
    QPainterPath p(c + QPointF(0, -r));
    p.quadTo(c + QPointF(k, -k), c + QPointF(r, 0));
    p.quadTo(c + QPointF(k, k), c + QPointF(0, r));
    p.quadTo(c + QPointF(-k, k), c + QPointF(-r, 0));
    p.quadTo(c + QPointF(-k, -k), c + QPointF(0, -r));
    p.closeSubpath();
    return p;
}

// Angles follow Qt's arcs: 0 points right and positive values run counter-clockwise, the opposite
// sense to turned().
QPainterPath arc(QPointF c, qreal r, qreal fromDegrees, qreal spanDegrees) {
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath p;
    // Moves to the arc's start first; arcTo() alone would draw a straight line there from the
    // origin.
    p.arcMoveTo(box, fromDegrees);
    p.arcTo(box, fromDegrees, spanDegrees);
    return p;
}

QPointF unit(QPointF v) {
    const qreal len = std::hypot(v.x(), v.y());
    // A zero vector has no direction, so straight down is returned instead of dividing by zero.
    // This covers a target that lies on its own joint.
    return len > 0 ? v / len : QPointF(0, 1);
}

// Positive angles turn clockwise on screen: (1, 0) turned by 90 degrees becomes (0, 1), which
// points down.
QPointF turned(QPointF v, qreal radians) {
    const qreal c = std::cos(radians), s = std::sin(radians);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

// Two-bone reach: where the middle joint goes so both bones keep their
// length, bending toward `hint`. A target out of reach straightens the limb
// toward it, so every pose keeps the rig's proportions.
std::pair<QPointF, QPointF> reach(QPointF root, QPointF target, qreal a, qreal b, QPointF hint) {
    const QPointF dir = unit(target - root);
    // The limits keep the triangle from collapsing. With bones of 40 and 40, a target 100 away is
    // treated as 79.5 away, leaving a nearly straight limb; the lower limit of at least 1 also
    // keeps the division below from meeting zero.
    const qreal dist = std::clamp(std::hypot(target.x() - root.x(), target.y() - root.y()),
                                  std::abs(a - b) + 1, a + b - 0.5);
    // The law of cosines gives the angle at the root between the first bone and the line to the
    // target. With bones of 40 and 40 and a distance of 60 the cosine is 3600 / 4800 = 0.75, so
    // the bone swings out by about 41 degrees.
    const qreal angle =
        std::acos(std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0, 1.0));
    const QPointF end = root + dir * dist;
    const QPointF centre = (root + end) / 2;
    const QPointF m1 = root + turned(dir, angle) * a;
    const QPointF m2 = root + turned(dir, -angle) * a;
    // The two possible joints mirror each other across the root-to-end line; the one lying further
    // along `hint` wins. Only the hint's direction matters, and a tie, as with a hint of (0, 0),
    // goes to m1.
    const auto score = [&](QPointF m) { return QPointF::dotProduct(m - centre, hint); };
    return {score(m1) >= score(m2) ? m1 : m2, end};
}

int sign(int side) {
    // Side 0 is the one at the image's left. Multiplying a rig offset's x by this makes positive x
    // mean away from the body on both sides.
    return side == 0 ? -1 : 1;
}

// Half the width and half the height of the head, used for the skull and to place the giggle marks
// beside it.
QSizeF headRadii(Muzzle muzzle) {
    switch (muzzle) {
        case Muzzle::Cat:
            return {90, 74};
        case Muzzle::Panda:
            return {88, 76};
        case Muzzle::Dog:
            return {86, 76};
        case Muzzle::Human:
            return {84, 76};
    }
    return {84, 76};
}

}  // namespace

// The transforms built here nest: a point is first placed in the torso's or head's own coordinates
// and then carried into the image. All joints must be set before the build functions run at the
// end, as those read them at once.
FigurePainter::FigurePainter(const Look& look, const Rig& rig) : look_(look), rig_(rig) {
    // A three-quarter view to the right keeps the near (left) shoulder on the
    // torso's edge and tucks the far one behind it; the hips narrow evenly.
    const qreal farShoulder = 1 - 0.5 * rig.turn;
    const qreal hips = 1 - 0.45 * rig.turn;
    // The torso's origin is the hip, so leaning swings the shoulders and neck about it while the
    // hip stays in place. The top of the torso is at y = -kTorso.
    joints_.torso.translate(rig.hip.x(), rig.hip.y());
    joints_.torso.rotate(rig.lean);
    const QPointF neck = joints_.torso.map(QPointF(0, -kTorso));
    joints_.shoulder = {
        joints_.torso.map(QPointF(-kShoulderX, -kTorso + kShoulderDrop)),
        joints_.torso.map(QPointF(kShoulderX * farShoulder, -kTorso + kShoulderDrop))};
    joints_.hip = {joints_.torso.map(QPointF(-kHipX * hips, 2)),
                   joints_.torso.map(QPointF(kHipX * hips, 2))};
    // The head turns about the neck, and the last shift lifts the origin to the head's centre.
    // Head shapes are therefore drawn around (0, 0), and a tilt moves them along an arc over the
    // neck.
    joints_.head.translate(neck.x() + rig.headShift.x(), neck.y() + rig.headShift.y());
    joints_.head.rotate(rig.lean + rig.headTilt);
    joints_.head.translate(0, -kHeadRise);

    if (rig.frame == Frame::Peek)
        buildPeek();
    else
        buildBody();
}

// ---- parts -----------------------------------------------------------------

void FigurePainter::add(const QPainterPath& path, const QColor& fill) {
    // Marks the part as outlined: render() gives it the thick silhouette and the thinner inner
    // line. frame_ is applied now, so changing it later does not move parts already added.
    parts_.push_back({frame_.map(path), fill, Qt::NoPen, true, clip_});
}

// For marks that lie within another part, such as a belly or a cheek: filled, but without any line
// around them.
void FigurePainter::addDetail(const QPainterPath& path, const QBrush& fill) {
    parts_.push_back({frame_.map(path), fill, Qt::NoPen, false, clip_});
}

// Takes a line width of its own but adds nothing to the silhouette, so it suits small closed
// shapes inside the face, like an open mouth or a tear.
void FigurePainter::addInked(const QPainterPath& path, const QColor& fill, qreal width) {
    const QPen pen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    parts_.push_back({frame_.map(path), fill, pen, false, clip_});
}

void FigurePainter::addLine(const QPainterPath& path, const QColor& color, qreal width) {
    const QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    parts_.push_back({frame_.map(path), Qt::NoBrush, pen, false, clip_});
}

QColor FigurePainter::limbColor(const QColor& color, Layer layer) const {
    // Far limbs a shade darker, so crossing legs and arms stay apart.
    return layer == Layer::Back ? color.darker(112) : color;
}

// ---- assembly --------------------------------------------------------------

void FigurePainter::buildBody() {
    // Indexed by side like the joints, so that the loops below can treat both sides alike.
    const Arm* arms[2] = {&rig_.left, &rig_.right};
    for (int side : {0, 1}) {
        const int s = sign(side);
        const QPointF shoulder = joints_.shoulder[side];
        const QPointF target = shoulder + QPointF(s * arms[side]->hand.x(), arms[side]->hand.y());
        const QPointF hint(s * arms[side]->elbow.x(), arms[side]->elbow.y());
        // Both arms are solved before anything is drawn, since hands take their direction from the
        // elbow and some effects are placed at hand_[1].
        std::tie(elbow_[side], hand_[side]) = reach(shoulder, target, kUpperArm, kForearm, hint);
    }
    const Leg* legs[2] = {&rig_.leftLeg, &rig_.rightLeg};
    // Adds the arms of one layer. Hands can be left out so that they may follow later, on top of
    // something the arms lie beneath.
    const auto armsIn = [&](Layer layer, bool withHands) {
        for (int side : {0, 1}) {
            if (arms[side]->layer != layer) continue;
            addArm(side);
            if (withHands) addHand(side);
        }
    };

    // From here on the order decides what covers what. Back hair and tail come first so that the
    // body hides their roots.
    addHairBack();
    addTail();
    armsIn(Layer::Back, true);
    for (int side : {0, 1})
        if (legs[side]->layer == Layer::Back) addLeg(side);
    for (int side : {0, 1})
        if (legs[side]->layer != Layer::Back) addLeg(side);
    // Must come before the Side arms: it records torsoShape_, which addArm() cuts out of them.
    addTorso();
    addHead();
    armsIn(Layer::Side, true);
    // The prop goes between the front arms and their hands, so the arms pass behind it and the
    // hands appear to hold it.
    armsIn(Layer::Front, false);
    addProp();
    for (int side : {0, 1})
        if (arms[side]->layer == Layer::Front) addHand(side);
    armsIn(Layer::OverHead, true);
    addEffect();
}

void FigurePainter::buildPeek() {
    // Only the head and two hands show above the edge the figure rises from,
    // which is the image's bottom row (y = 0).
    joints_.head = QTransform::fromTranslate(0, -72);
    // Cuts hair and head off at y = 0. A head centred at -72 with a half height of 76 would
    // otherwise reach 4 below the edge, and long hair much further.
    clip_ = QRectF(-1000, -1000, 2000, 1000);
    addHairBack();
    addHead();
    // The clip is stored with the parts already added, so clearing it frees just the hands, whose
    // shapes end at the edge by themselves. Their frame is the plain image.
    clip_ = QRectF();
    frame_ = QTransform();
    addGrip({-78, 0});
    addGrip({78, 0});
}

// ---- body ------------------------------------------------------------------

void FigurePainter::addHairBack() {
    // Other hair has nothing behind the head. Long hair hangs to about 120 below the head's
    // centre, well past the chin, and therefore has to be painted before the body.
    if (look_.hair != Hair::Long) return;
    frame_ = joints_.head;
    QPainterPath b(QPointF(-100, 0));
    b.cubicTo(-106, -70, -60, -100, 0, -100);
    b.cubicTo(60, -100, 106, -70, 100, 0);
    b.cubicTo(102, 50, 112, 96, 98, 120);
    b.cubicTo(84, 132, 62, 126, 50, 114);
    b.lineTo(-50, 114);
    b.cubicTo(-62, 126, -84, 132, -98, 120);
    b.cubicTo(-112, 96, -102, 50, -100, 0);
    b.closeSubpath();
    add(b, look_.hairColor);
}

void FigurePainter::addTail() {
    if (look_.tail == Tail::None) return;
    // In the torso's frame the tail leans with the body. It starts inside the torso's outline,
    // which is painted later and covers the root.
    frame_ = joints_.torso;
    const bool sitting = rig_.frame == Frame::Sitting;
    QPainterPath line;
    qreal tipRadius = 0;
    QColor tip;
    if (look_.tail == Tail::Long) {
        if (sitting) {
            line.moveTo(-30, 0);
            line.cubicTo(-74, 10, -110, -2, -104, -40);
            line.cubicTo(-102, -56, -88, -62, -82, -52);
        } else {
            line.moveTo(-28, -8);
            line.cubicTo(-72, 0, -100, -22, -90, -58);
            line.cubicTo(-86, -76, -68, -82, -62, -70);
        }
        // The radius sets how much of the end takes the tip's colour: 22 colours a long stretch of
        // the tail, 11 little more than its rounded end.
        tipRadius = 22;
        tip = look_.patch;
    } else {
        if (sitting) {
            line.moveTo(-32, -4);
            line.cubicTo(-60, -4, -78, -20, -76, -46);
        } else {
            line.moveTo(-30, -16);
            line.cubicTo(-62, -18, -82, -40, -76, -74);
        }
        tipRadius = 11;
        tip = look_.trim;
    }
    const QPainterPath tail = thick(line, 20);
    add(tail, look_.body);
    // Intersecting with a circle around the line's last point keeps the tip's colour within the
    // tail's own edge.
    add(tail.intersected(circle(line.currentPosition(), tipRadius)), tip);
}

void FigurePainter::addArm(int side) {
    const Arm& arm = side == 0 ? rig_.left : rig_.right;
    frame_ = QTransform();
    const QPointF shoulder = joints_.shoulder[side];
    // A raised arm is painted over the head, so it must not cover the torso
    // it comes out of.
    const auto shape = [&](const QPainterPath& path) {
        // Cutting out the torso makes a Side arm seem to start at the body's edge although it is
        // painted after it. Arms of other layers are left whole, which also lets Back arms be
        // added before torsoShape_ exists.
        return arm.layer == Layer::Side ? path.subtracted(torsoShape_) : path;
    };
    QPainterPath line(shoulder);
    line.lineTo(elbow_[side]);
    line.lineTo(hand_[side]);
    // The joints are in image coordinates already, so the frame is the identity and the arm is not
    // leaned a second time.
    add(shape(thick(line, kArmWidth)), limbColor(look_.arm, arm.layer));
    if (look_.outfit == Outfit::Shirt || look_.outfit == Outfit::Dress) {
        // The sleeve ends 62 percent of the way to the elbow, plus its round cap. Being 7 wider
        // than the arm, it stands out by 3.5 on both sides, and it is added after the arm so as to
        // cover it.
        const QPointF cuff = shoulder + (elbow_[side] - shoulder) * 0.62;
        add(shape(thick(segment(shoulder, cuff), kArmWidth + 7)), limbColor(look_.body, arm.layer));
    }
}

void FigurePainter::addHand(int side) {
    const Arm& arm = side == 0 ? rig_.left : rig_.right;
    frame_ = QTransform();
    const QPointF at = hand_[side];
    // The forearm's direction turns the open hand with the arm. It depends on elbow_ and hand_
    // having been set by buildBody().
    const QPointF dir = unit(at - elbow_[side]);
    const QColor color = limbColor(look_.hand, arm.layer);
    // The thumb and paw marks sit on the side facing the body's middle.
    QPointF across(-dir.y(), dir.x());
    // A positive product means the vector points outward, so it is flipped. For a level forearm x
    // is 0 and the vector stays as computed.
    if (across.x() * sign(side) > 0) across = -across;
    switch (arm.grip) {
        case Grip::Mitten:
            add(circle(at, kHandRadius), color);
            break;
        case Grip::Open:
            if (look_.paws) {
                add(circle(at, kHandRadius + 1), color);
                // The two marks start on the rim about 20 degrees to either side of the forearm's
                // direction and run 7 inward.
                for (qreal k : {-0.35, 0.35}) {
                    const QPointF rim = at + turned(dir, k) * (kHandRadius + 1);
                    addLine(segment(rim, rim - dir * 7), kInk, 3);
                }
            } else {
                // Uniting thumb and palm makes them one part; added apart, they would have an
                // inner line between them.
                add(circle(at, kHandRadius + 1).united(circle(at + across * 13 - dir * 3, 7)),
                    color);
            }
            break;
        case Grip::BigFist: {
            // A fist knocking on the glass, knuckles toward the viewer.
            QPainterPath fist(at + QPointF(-25, 2));
            // Laid out along the image's axes rather than the forearm, so the fist stays upright
            // however the arm is bent.
            fist.cubicTo(at + QPointF(-26, -26), at + QPointF(26, -26), at + QPointF(25, 2));
            fist.cubicTo(at + QPointF(24, 25), at + QPointF(-24, 25), at + QPointF(-25, 2));
            fist.closeSubpath();
            add(fist, color);
            for (qreal x : {-10.0, 1.0, 12.0})
                addLine(segment(at + QPointF(x, -17), at + QPointF(x - 1, -5)), kInk, 3.5);
            QPainterPath thumb(at + QPointF(-18, 5));
            thumb.quadTo(at + QPointF(-5, 12), at + QPointF(10, 6));
            addLine(thumb, kInk, 3.5);
            break;
        }
    }
}

void FigurePainter::addLeg(int side) {
    const Leg& leg = side == 0 ? rig_.leftLeg : rig_.rightLeg;
    const int s = sign(side);
    frame_ = QTransform();
    const QPointF root = joints_.hip[side];
    // Foot and knee offsets are mirrored like the arms', so the same values on both legs give a
    // symmetric stance.
    const QPointF target = root + QPointF(s * leg.foot.x(), leg.foot.y());
    const auto [knee, ankle] =
        reach(root, target, kThigh, kShin, QPointF(s * leg.knee.x(), leg.knee.y()));
    QPainterPath line(root);
    line.lineTo(knee);
    line.lineTo(ankle);
    add(thick(line, kLegWidth), limbColor(look_.leg, leg.layer));
    const QPointF centre = ankle + QPointF(s * leg.toe, 5);
    // The turn is about the ankle and its sign changes with the side: a positive footAngle raises
    // the outer end of the foot on the left as on the right.
    add(rotated(ellipse(centre, 20, 12.5), -s * leg.footAngle, ankle),
        limbColor(look_.foot, leg.layer));
}

void FigurePainter::addTorso() {
    frame_ = joints_.torso;
    const qreal top = -kTorso;
    // The outline runs clockwise from the neck, with the hip at y = 0. Its left half mirrors the
    // right, so a change to one side needs the same change on the other.
    QPainterPath body(QPointF(0, top - 4));
    body.cubicTo(22, top - 4, 38, top + 4, 40, top + 20);
    body.cubicTo(42, top + 40, 48, -20, 47, -4);
    body.cubicTo(46, 16, -46, 16, -47, -4);
    body.cubicTo(-48, -20, -42, top + 40, -40, top + 20);
    body.cubicTo(-38, top + 4, -22, top - 4, 0, top - 4);
    body.closeSubpath();

    // Kept in image coordinates, since addArm() works there. It is the bare body, without a
    // dress's skirt.
    torsoShape_ = frame_.map(body);
    // Large rectangles that halve a shape at height y: above(-14) spans -400 to -14 and below(-14)
    // starts there, so the two pieces meet without a gap.
    const auto above = [](qreal y) { return QRectF(-200, -400, 400, 400 + y); };
    const auto below = [](qreal y) { return QRectF(-200, y, 400, 400); };

    switch (look_.outfit) {
        case Outfit::Shirt: {
            // Shirt and trousers are two slices of the same body, divided 14 above the hip. The
            // lower one takes the leg colour and so runs on into the legs.
            add(body.intersected(toPath(above(-14))), look_.body);
            add(body.intersected(toPath(below(-14))), look_.leg);
            QPainterPath collar(QPointF(0, top + 1));
            collar.lineTo(-22, top + 1);
            collar.lineTo(-12, top + 19);
            collar.closeSubpath();
            add(collar, look_.trim);
            add(mirrored(collar), look_.trim);
            break;
        }
        case Outfit::Dress: {
            // Sitting, the skirt rests on the lap instead of hanging over the knees.
            const qreal hem = rig_.frame == Frame::Sitting ? 6 : 28;
            const qreal flare = rig_.frame == Frame::Sitting ? 50 : 60;
            QPainterPath skirt(QPointF(-38, -38));
            skirt.lineTo(38, -38);
            skirt.cubicTo(48, -14, flare - 4, hem - 14, flare, hem - 2);
            skirt.cubicTo(flare * 0.6, hem + 8, -flare * 0.6, hem + 8, -flare, hem - 2);
            skirt.cubicTo(-flare + 4, hem - 14, -48, -14, -38, -38);
            skirt.closeSubpath();
            // One united shape, so no line crosses the dress where skirt and body overlap; the
            // belt is then cut from it and follows its edge.
            const QPainterPath dress = body.united(skirt);
            add(dress, look_.body);
            add(dress.intersected(toPath(QRectF(-100, -46, 200, 10))), look_.accent);
            add(ellipse({-11, top + 9}, 14, 10), look_.trim);
            add(ellipse({11, top + 9}, 14, 10), look_.trim);
            break;
        }
        case Outfit::PandaCoat: {
            // The black band runs over the shoulders and dips under the chin.
            QPainterPath band(QPointF(-60, top - 20));
            band.lineTo(60, top - 20);
            band.lineTo(60, top + 44);
            band.quadTo(0, top + 4, -60, top + 44);
            band.closeSubpath();
            add(body, look_.body);
            // Uses the arm colour, so the band and the arms read as one coat. The band is wider
            // than the body, and the intersection trims it to the shoulders.
            add(body.intersected(band), look_.arm);
            break;
        }
        case Outfit::Fur:
            add(body, look_.body);
            // Added as a detail so the belly patch has no hard line around it.
            addDetail(ellipse({0, -28}, 29, 31), look_.trim);
            addCollar();
            break;
    }
}

void FigurePainter::addCollar() {
    if (look_.collar == Collar::None) return;
    const qreal top = -kTorso;
    QPainterPath band(QPointF(-32, top + 8));
    // The curve's middle lies at top + 15, and the gold disc centred at top + 21 hangs from it,
    // overlapping the band.
    band.quadTo(0, top + 22, 32, top + 8);
    add(thick(band, 10), look_.accent);
    add(circle({0, top + 21}, 8), kGold);
    if (look_.collar == Collar::Bell) addLine(segment({-5, top + 23}, {5, top + 23}), kInk, 2.5);
}

// ---- head ------------------------------------------------------------------

void FigurePainter::addHead() {
    frame_ = joints_.head;
    const QSizeF r = headRadii(look_.muzzle);
    // Ears are offered twice, before and after the skull, and addEars() draws a given kind in one
    // of the two passes. Hair follows so that it covers the forehead, and the face comes last.
    addEars(false);
    add(ellipse({0, 0}, r.width(), r.height()), look_.skin);
    addEars(true);
    addHairFront();
    addFace();
}

void FigurePainter::addEars(bool front) {
    // When the head turns, the ears of animals slide by up to 6 for a turn of 1, less than the 15
    // of the face, which gives some depth.
    const qreal shift = 6 * rig_.turn;
    switch (look_.ears) {
        case Ears::Human:
            // Human ears go behind the skull, which covers their inner half. Long hair would hide
            // them, so they are left out.
            if (front || look_.hair == Hair::Long) return;
            for (int s : {-1, 1}) {
                add(circle({s * 82.0, 10}, 13), look_.earColor);
                addLine(arc({s * 84.0, 10}, 6, s < 0 ? 60 : -120, 180), kInk, 2.5);
            }
            return;
        case Ears::Pointed: {
            // The ear's base lies inside the skull's outline; the skull, painted next, hides the
            // join.
            if (front) return;
            QPainterPath ear(QPointF(-86, -18));
            ear.quadTo(-88, -70, -78, -100);
            ear.quadTo(-72, -112, -60, -104);
            ear.quadTo(-38, -88, -20, -66);
            ear.closeSubpath();
            QPainterPath inner(QPointF(-74, -40));
            inner.quadTo(-76, -76, -70, -92);
            inner.quadTo(-66, -98, -58, -92);
            inner.quadTo(-44, -80, -36, -62);
            inner.closeSubpath();
            // Mirrored first and shifted afterwards, so both ears slide the same way instead of
            // apart.
            for (const QPainterPath& e : {ear, mirrored(ear)})
                add(e.translated(shift, 0), look_.earColor);
            for (const QPainterPath& e : {inner, mirrored(inner)})
                addDetail(e.translated(shift, 0), look_.innerEar);
            return;
        }
        case Ears::Round:
            if (front) return;
            for (int s : {-1, 1}) add(circle({s * 62.0 + shift, -58}, 27), look_.earColor);
            return;
        case Ears::Floppy: {
            // The one kind drawn in the second pass: these ears hang over the sides of the head.
            if (!front) return;
            QPainterPath ear(QPointF(-42, -68));
            ear.cubicTo(-82, -82, -114, -42, -106, 10);
            ear.cubicTo(-102, 48, -76, 54, -70, 30);
            ear.cubicTo(-66, 0, -64, -40, -42, -68);
            ear.closeSubpath();
            for (const QPainterPath& e : {ear, mirrored(ear)})
                add(e.translated(shift, 0), look_.earColor);
            return;
        }
    }
}

void FigurePainter::addHairFront() {
    if (look_.hair == Hair::Short) {
        QPainterPath h(QPointF(-84, 6));
        h.cubicTo(-96, -64, -52, -94, 0, -92);
        h.cubicTo(54, -94, 98, -62, 84, 6);
        h.cubicTo(80, -10, 76, -22, 68, -30);
        h.cubicTo(52, -20, 28, -26, 18, -42);
        h.cubicTo(2, -28, -30, -28, -44, -42);
        h.cubicTo(-56, -30, -72, -18, -76, 6);
        h.closeSubpath();
        QPainterPath tuft(QPointF(-6, -90));
        tuft.cubicTo(-2, -112, 22, -116, 26, -102);
        tuft.cubicTo(14, -104, 8, -96, 8, -90);
        tuft.closeSubpath();
        // Cap and tuft are united so that no line separates them.
        add(h.united(tuft), look_.hairColor);
        // A lighter streak as a shine at the upper left: the arc runs from 118 to 148 degrees,
        // counter-clockwise from the right.
        addLine(arc({0, -6}, 74, 118, 30), look_.hairColor.lighter(130), 6);
        return;
    }
    if (look_.hair != Hair::Long) return;
    // One closed shape for the fringe and the strands beside the cheeks; the notch in it leaves
    // the face free. It lies over the skull, while addHairBack() supplied the part behind.
    QPainterPath f(QPointF(-92, 70));
    f.cubicTo(-106, -50, -60, -96, 0, -96);
    f.cubicTo(60, -96, 106, -50, 92, 70);
    f.cubicTo(84, 78, 72, 72, 72, 58);
    f.cubicTo(74, 20, 70, -12, 58, -30);
    f.cubicTo(44, -20, 28, -24, 22, -40);
    f.cubicTo(10, -24, -12, -24, -20, -40);
    f.cubicTo(-30, -24, -48, -20, -58, -30);
    f.cubicTo(-70, -12, -74, 20, -72, 58);
    f.cubicTo(-72, 72, -84, 78, -92, 70);
    f.closeSubpath();
    add(f, look_.hairColor);
    addLine(arc({0, -6}, 80, 122, 30), look_.hairColor.lighter(130), 6);
    // Reached with long hair only, because the other kinds returned above. The two lobes are
    // mirrored about the knot before being placed and turned, and the knot is added last to cover
    // where they meet.
    if (look_.headBow) {
        QPainterPath lobe(QPointF(0, 0));
        lobe.cubicTo(-8, -20, -30, -18, -28, 0);
        lobe.cubicTo(-30, 18, -8, 20, 0, 0);
        lobe.closeSubpath();
        QTransform at;
        at.translate(58, -74);
        at.rotate(24);
        add(at.map(lobe), look_.accent);
        add(at.map(mirrored(lobe)), look_.accent);
        add(at.map(circle({0, 0}, 8)), look_.accent);
    }
}

void FigurePainter::addFace() {
    const Face& face = rig_.face;
    // The features slide right as the head turns. At a turn of 1 the middle is at 15, the left eye
    // at 15 - 26.4 = -11.4 and the right eye at 45.
    const qreal fx = 15 * rig_.turn;
    const bool panda = look_.muzzle == Muzzle::Panda;
    const qreal eyeY = panda ? 14 : 12;
    // Gaze moves the eyes by 9 per unit. Brows, cheeks and muzzle use positions without it and
    // stay put when the figure looks aside.
    const QPointF gaze = face.gaze * 9;
    const QPointF leftEye(fx - 30 * (1 - 0.12 * rig_.turn), eyeY);
    const QPointF rightEye(fx + 30, eyeY);

    // Comes before the eyes, which have to lie on top of a panda's or dog's eye patch.
    addMuzzle(fx);

    const qreal cheekY = panda ? 44 : look_.muzzle == Muzzle::Dog ? 38 : 34;
    QColor blush = kBlush;
    // Blush scales the opacity, with 0.85 at a blush of 1; at 0 the cheek is still added but
    // invisible.
    blush.setAlphaF(0.85 * face.blush);
    for (int s : {-1, 1}) {
        // Turned to the right, the right cheek moves in toward the nose.
        const QPointF cheek(fx + s * 53 * (s > 0 ? 1 - 0.3 * rig_.turn : 1), cheekY);
        addDetail(ellipse(cheek, 14, 8.5), blush);
        if (!face.blushLines) continue;
        for (int i : {-1, 0, 1})
            addLine(segment(cheek + QPointF(i * 7 - 3, 4), cheek + QPointF(i * 7 + 3, -4)),
                    kBlushLine, 2.5);
    }

    // A wink is resolved here into an open left eye and a happy right one, as addEye() knows
    // nothing of sides.
    addEye(leftEye + gaze, face.eyes == Eyes::Wink ? Eyes::Open : face.eyes);
    addEye(rightEye + gaze, face.eyes == Eyes::Wink ? Eyes::Happy : face.eyes);

    // Height is measured from the eye: without a panda's patch the brow sits at 12 - 27 = -15, or
    // -22 when raised; a panda's larger patches push it up to -22 and -29.
    const qreal browY = eyeY + (panda ? -36 : -27) + (face.brows == Brows::Raised ? -7 : 0);
    for (const QPointF eye : {leftEye, rightEye}) {
        // Sad brows slope outward: the outer end is 2 below browY and the inner end 5 above it.
        // The sign mirrors this for the left eye.
        const qreal t = eye.x() < fx ? -1 : 1;  // outward
        QPainterPath brow;
        if (face.brows == Brows::Sad) {
            brow.moveTo(eye.x() + t * 9, browY + 2);
            brow.quadTo(eye.x(), browY + 1, eye.x() - t * 9, browY - 5);
        } else {
            brow.moveTo(eye.x() - 9, browY + 2);
            brow.quadTo(eye.x(), browY - 5, eye.x() + 9, browY + 2);
        }
        addLine(brow, kInk, 4);
    }

    addMouth({fx, look_.muzzle == Muzzle::Dog ? 46.0 : 42.0});

    if (look_.muzzle == Muzzle::Cat) {
        // Whiskers reach 100 from the face's middle, past the cat's half width of 90, so they
        // stick out beyond the cheeks.
        for (int s : {-1, 1}) {
            addLine(segment({fx + s * 62, 30}, {fx + s * 100, 22}), kInk, 3);
            addLine(segment({fx + s * 62, 38}, {fx + s * 100, 42}), kInk, 3);
        }
    }
    if (face.tear) {
        // Hangs below the outer corner of the right eye and, unlike the brow, follows the gaze.
        const QPointF p = rightEye + gaze + QPointF(13, 14);
        QPainterPath drop(p + QPointF(0, -8));
        drop.quadTo(p + QPointF(8, 3), p + QPointF(0, 7));
        drop.quadTo(p + QPointF(-8, 3), p + QPointF(0, -8));
        addInked(drop, kTear, 2.5);
    }
}

void FigurePainter::addMuzzle(qreal fx) {
    switch (look_.muzzle) {
        case Muzzle::Human:
            return;
        case Muzzle::Cat:
            // Three forehead stripes that draw together toward the eyes. They follow the turn by
            // 0.4 of the face's shift, being higher on the head.
            for (const QPointF from : {QPointF(-16, -68), QPointF(0, -72), QPointF(16, -68)})
                addLine(
                    segment(from + QPointF(fx * 0.4, 0), QPointF(from.x() * 0.7 + fx * 0.4, -56)),
                    look_.patch, 6);
            addDetail(ellipse({fx - 11, 40}, 14, 11), look_.trim);
            addDetail(ellipse({fx + 11, 40}, 14, 11), look_.trim);
            return;
        case Muzzle::Dog:
            addDetail(ellipse({fx + 31, 9}, 21, 24), look_.patch);
            addDetail(ellipse({fx, 38}, 31, 23), look_.trim);
            return;
        case Muzzle::Panda:
            // The patches tilt in opposite senses: their tops lean toward the nose and their lower
            // ends droop outward.
            for (int s : {-1, 1})
                addDetail(rotated(ellipse({fx + s * 31, 17}, 20, 26), -s * 28, {fx + s * 31, 17}),
                          look_.patch);
            return;
    }
}

void FigurePainter::addEye(QPointF at, Eyes eyes) {
    // On a panda's black patch the eye needs a light rim and light lids.
    const bool onPatch = look_.muzzle == Muzzle::Panda;
    const QColor lid = onPatch ? kWhite : kInk;
    switch (eyes) {
        case Eyes::Open:
        case Eyes::Wink:
            // Three larger than the black on all sides, which leaves a white ring against the dark
            // patch.
            if (onPatch) addDetail(ellipse(at, 13.5, 17), kWhite);
            addDetail(ellipse(at, 10.5, 14), kInk);
            addDetail(circle(at + QPointF(-3.5, -5), 4.5), kWhite);
            addDetail(circle(at + QPointF(3.5, 5.5), 2), kWhite);
            return;
        case Eyes::Wide:
            addInked(ellipse(at, 14, 16.5), kWhite, 3.5);
            addDetail(ellipse(at + QPointF(0, 1), 7.5, 9), kInk);
            addDetail(circle(at + QPointF(-2.5, -2.5), 3), kWhite);
            return;
        case Eyes::Happy: {
            QPainterPath p(at + QPointF(-11, 4));
            // The control point lies above the ends, so the lid arches upward, peaking 4.5 above
            // `at`. The closed lid below does the reverse and sags by 5.
            p.quadTo(at + QPointF(0, -13), at + QPointF(11, 4));
            addLine(p, lid, kFaceLine + 0.5);
            return;
        }
        case Eyes::Closed: {
            QPainterPath p(at + QPointF(-11, 0));
            p.quadTo(at + QPointF(0, 10), at + QPointF(11, 0));
            addLine(p, lid, kFaceLine);
            return;
        }
    }
}

void FigurePainter::addMouth(QPointF at) {
    const bool animal = look_.muzzle != Muzzle::Human;
    // The nose takes its x from the mouth but has fixed heights of its own, so moving the mouth
    // down does not move the nose.
    switch (look_.muzzle) {
        case Muzzle::Cat: {
            QPainterPath nose(QPointF(at.x() - 7, 25));
            nose.lineTo(at.x() + 7, 25);
            nose.lineTo(at.x(), 32);
            nose.closeSubpath();
            addInked(nose, look_.nose, 3);
            break;
        }
        case Muzzle::Dog: {
            QPainterPath nose(QPointF(at.x() - 13, 26));
            nose.cubicTo(at.x() - 13, 18, at.x() + 13, 18, at.x() + 13, 26);
            nose.cubicTo(at.x() + 11, 35, at.x() - 11, 35, at.x() - 13, 26);
            nose.closeSubpath();
            addDetail(nose, look_.nose);
            addDetail(ellipse({at.x() - 4, 23.5}, 4.5, 2.2), kWhite);
            break;
        }
        case Muzzle::Panda:
            addDetail(ellipse({at.x(), 31}, 9.5, 6.5), look_.nose);
            break;
        case Muzzle::Human:
            break;
    }

    const auto openMouth = [&](qreal w, qreal depth) {
        QPainterPath m(at + QPointF(-w, -3));
        m.quadTo(at + QPointF(0, 0), at + QPointF(w, -3));
        // The curve does not reach `depth` itself: with a depth of 21 the lowest point is 0.25 *
        // -3 + 0.75 * 21 = 15 below `at`.
        m.cubicTo(at + QPointF(w - 1, depth), at + QPointF(-w + 1, depth), at + QPointF(-w, -3));
        m.closeSubpath();
        addInked(m, kMouth, 3.5);
        // The tongue's ellipse is larger than the room left for it and is cut to the mouth, so it
        // rests on the lower lip.
        addDetail(ellipse(at + QPointF(0, depth * 0.62), w * 0.55, depth * 0.3).intersected(m),
                  kTongue);
    };

    switch (rig_.face.mouth) {
        case Mouth::Smile: {
            QPainterPath p;
            // An animal's smile is a short line down from the nose and two small curves meeting
            // beneath it; a human's is a single curve.
            if (animal) {
                p.moveTo(at + QPointF(0, -10));
                p.lineTo(at + QPointF(0, -3));
                p.moveTo(at + QPointF(-12, -4));
                p.quadTo(at + QPointF(-6, 5), at + QPointF(0, -3));
                p.quadTo(at + QPointF(6, 5), at + QPointF(12, -4));
            } else {
                p.moveTo(at + QPointF(-11, -2));
                p.quadTo(at + QPointF(0, 9), at + QPointF(11, -2));
            }
            addLine(p, kInk, 4);
            return;
        }
        case Mouth::Grin:
            openMouth(12, 15);
            return;
        case Mouth::Open:
            openMouth(15, 21);
            return;
        case Mouth::Pucker: {
            QPainterPath p(at + QPointF(-3, -6));
            p.quadTo(at + QPointF(9, -4), at + QPointF(1, 1));
            p.quadTo(at + QPointF(9, 6), at + QPointF(-3, 8));
            addLine(p, kInk, 4);
            return;
        }
        case Mouth::O:
            addInked(ellipse(at + QPointF(0, 5), 8.5, 11), kMouth, 3.5);
            return;
        case Mouth::Wobbly: {
            QPainterPath p(at + QPointF(-10, 2));
            p.quadTo(at + QPointF(-5, -3), at + QPointF(0, 2));
            p.quadTo(at + QPointF(5, 7), at + QPointF(10, 2));
            addLine(p, kInk, 4);
            return;
        }
        case Mouth::Frown: {
            QPainterPath p(at + QPointF(-10, 5));
            p.quadTo(at + QPointF(0, -4), at + QPointF(10, 5));
            addLine(p, kInk, 4);
            return;
        }
        case Mouth::Snooze:
            addInked(ellipse(at + QPointF(2, 3), 4.5, 5.5), kMouth, 3);
            return;
    }
}

// ---- props and effects -----------------------------------------------------

void FigurePainter::addProp() {
    // Props lean with the torso and are placed from the hip upward, in front of the belly.
    frame_ = joints_.torso;
    switch (rig_.prop) {
        case Prop::None:
            return;
        case Prop::Envelope: {
            QPainterPath card;
            card.addRoundedRect(QRectF(-52, -66, 104, 68), 6, 6);
            add(card, kPaper);
            QPainterPath flap(QPointF(-49, -62));
            flap.lineTo(0, -30);
            flap.lineTo(49, -62);
            addLine(flap, kInk, 3.5);
            // The heart sits where the flap's two lines meet and covers their corner.
            add(heart({0, -30}, 20), kHeart);
            return;
        }
        case Prop::Box: {
            const QRectF box(-58, -76, 116, 88);
            add(toPath(box), kCardboard);
            // The tape is 24 high and the line below it is drawn 24 under the box's top, so the
            // tape ends at the lid's edge.
            add(toPath(QRectF(-11, box.top(), 22, 24)), kTape);
            addLine(segment({box.left(), box.top() + 24}, {box.right(), box.top() + 24}), kInk,
                    3.5);
            return;
        }
        case Prop::Heart:
            add(heart({0, -44}, 54), kHeart);
            addDetail(rotated(ellipse({-11, -54}, 6, 3.5), -35, {-11, -54}), kWhite);
            return;
    }
}

void FigurePainter::addEffect() {
    frame_ = QTransform();
    // Marks are placed from the head's centre in image axes: they follow the head when it moves
    // but do not tilt with it.
    const QPointF head = joints_.head.map(QPointF(0, 0));
    switch (rig_.effect) {
        case Effect::None:
            return;
        case Effect::Sparkles:
            add(sparkle(head + QPointF(-124, -36), 15), kGold);
            add(sparkle(head + QPointF(122, -70), 17), kGold);
            add(sparkle(head + QPointF(-96, -106), 10), kGold);
            return;
        case Effect::WaveLines:
            // These and the knock lines use the hand at the image's right, so a pose with such an
            // effect should raise rig_.right.
            for (qreal r : {30.0, 42.0}) addLine(arc(hand_[1], r, -35, 75), kInk, 4.5);
            return;
        case Effect::KnockLines:
            // Negative angles point upward in turned(), so the strokes fan from steeply up to
            // level right, starting 38 from the hand to clear the fist.
            for (qreal deg : {-70.0, -35.0, 0.0}) {
                const QPointF dir = turned({1, 0}, qDegreesToRadians(deg));
                addLine(segment(hand_[1] + dir * 38, hand_[1] + dir * 54), kInk, 5);
            }
            return;
        case Effect::Zzz: {
            const auto z = [&](QPointF c, qreal size) {
                const qreal h = size / 2;
                QPainterPath p(c + QPointF(-h, -h));
                p.lineTo(c + QPointF(h, -h));
                p.lineTo(c + QPointF(-h, h));
                p.lineTo(c + QPointF(h, h));
                // A thick line becomes a filled shape, so the letter gets the same dark outline as
                // other parts.
                add(thick(p, 6), kSnore);
            };
            z(head + QPointF(-96, -58), 14);
            z(head + QPointF(-114, -86), 18);
            z(head + QPointF(-136, -118), 22);
            return;
        }
        case Effect::Exclaim:
            // Two strokes on either upper side, with the space straight above the head left free.
            for (qreal deg : {-155.0, -135.0, -45.0, -25.0}) {
                const QPointF dir = turned({1, 0}, qDegreesToRadians(deg));
                addLine(segment(head + dir * 112, head + dir * 132), kInk, 5);
            }
            return;
        case Effect::Giggles: {
            // Shaking marks beside the cheeks, clear of ears and hair.
            const qreal halfWidth = look_.hair == Hair::Long     ? 104
                                    : look_.ears == Ears::Floppy ? 112
                                                                 : headRadii(look_.muzzle).width();
            // For a human head without long hair this is 84 + 14 = 98, with a second arc at 110.
            // The arcs from -14 to 10 degrees and from 170 to 194 are mirror images.
            const qreal r = halfWidth + 14;
            for (qreal d : {0.0, 12.0}) {
                addLine(arc(head, r + d, -14, 24), kInk, 4);
                addLine(arc(head, r + d, 170, 24), kInk, 4);
            }
            add(sparkle(head + QPointF(r - 4, -62), 9), kGold);
            return;
        }
        case Effect::FloatHeart:
            // The heart is turned about its own centre, so the angle changes its tilt and not its
            // place.
            add(rotated(heart(head + QPointF(100, -30), 30), 14, head + QPointF(100, -30)), kHeart);
            add(rotated(heart(head + QPointF(124, -70), 18), -10, head + QPointF(124, -70)),
                kHeart);
            return;
        case Effect::Hearts:
            add(rotated(heart(head + QPointF(112, -80), 26), 12, head + QPointF(112, -80)), kHeart);
            add(rotated(heart(head + QPointF(-116, -62), 18), -12, head + QPointF(-116, -62)),
                kHeart);
            return;
    }
}

void FigurePainter::addGrip(QPointF at) {
    // A hand curled over the edge: a dome with the fingers' gaps on top.
    const QPainterPath dome = ellipse(at + QPointF(0, 6), 33, 30)
                                  .intersected(toPath(QRectF(at.x() - 40, at.y() - 40, 80, 40)));
    add(dome, look_.hand);
    for (qreal dx : {-12.0, 0.0, 12.0})
        addLine(segment(at + QPointF(dx, -4), at + QPointF(dx, -16)), kInk, 3.5);
}

// ---- painting --------------------------------------------------------------

QImage FigurePainter::render(qreal scale) const {
    const QSize base = canvasSize(rig_.frame);
    // Rounded up so that a fractional size loses no row or column: 361.5 pixels become 362.
    QImage image(qCeil(base.width() * scale), qCeil(base.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin shift is given in unscaled units and therefore has to follow the scaling. Parts
    // keep those units too, so one figure can be rendered at several scales.
    p.scale(scale, scale);
    p.translate(canvasOrigin(rig_.frame));

    const auto clipTo = [&](const Part& part) {
        // The painter keeps its clip between parts, so it has to be switched off again for a part
        // without one.
        if (part.clip.isEmpty())
            p.setClipping(false);
        else
            p.setClipRect(part.clip);
    };
    // Half of the stroke falls inside the edge, so twice kOutline is needed for a line that
    // reaches 4.5 beyond it.
    const QPen silhouette(kInk, 2 * kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The ink of all outlined parts goes down before any colour. Done part by part, the thick line
    // of a later part would run across the colours of its neighbours; this way it remains visible
    // around the whole figure only.
    for (const Part& part : parts_) {
        if (!part.outlined) continue;
        clipTo(part);
        p.strokePath(part.path, silhouette);
        p.fillPath(part.path, kInk);
    }
    const QPen inner(kInk, kInnerLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Colours follow in the order the parts were added, so a later part covers an earlier one
    // along with its inner lines. Where two parts meet, just the thinner line divides them.
    for (const Part& part : parts_) {
        clipTo(part);
        p.fillPath(part.path, part.fill);
        if (part.outlined) p.strokePath(part.path, inner);
        if (part.line.style() != Qt::NoPen) p.strokePath(part.path, part.line);
    }
    // Ends painting before the image is handed out, so the painter no longer holds on to it.
    p.end();
    return image;
}

}  // namespace Figures
