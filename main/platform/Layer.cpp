/*
 * Holds the model values of a layer tree and works out what an animated layer shows at a given
 * time. Setters write props_ and report through changed(), which marks the damage and wakes the
 * shared clock. Animations leave props_ alone: presentation() copies it and lays each running
 * animation's valueAt() over the copy. That value comes from a timing curve or a spring, then from
 * interpolate(). Tree edits must first pass the areas already drawn to the top of the tree, while
 * the parent links still lead there.
 */
#include "platform/Layer.h"

#include "platform/LayerClock.h"

#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>

// ---- transform and values ----

QTransform LayerTransform::matrix() const {
    // Unturned, as squashes and beats are: the matrix the steps below make,
    // to the sign of its zeros (a turn by 0 leaves sin 0 and -sin 0), without
    // making it step by step.
    if (rotation == 0) {
        const bool moved = tx != 0 || ty != 0;  // else the translation is not made
        return QTransform(scaleX, rotation, -rotation, scaleY, moved ? tx : 0, moved ? ty : 0);
    }
    // Each call applies before the ones above it, so a point is scaled first, then turned, then
    // moved. Reordering them would scale or turn the translation as well.
    QTransform m;
    m.translate(tx, ty);
    m.rotateRadians(rotation);
    m.scale(scaleX, scaleY);
    return m;
}

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// An invalid colour counts as transparent black, so a fade from no colour to opaque red passes
// through half red at half opacity at t = 0.5.
QColor lerp(const QColor& a, const QColor& b, double t) {
    QColor from = a.isValid() ? a : QColor(0, 0, 0, 0);
    QColor to = b.isValid() ? b : QColor(0, 0, 0, 0);
    return QColor::fromRgbF(
        float(lerp(from.redF(), to.redF(), t)), float(lerp(from.greenF(), to.greenF(), t)),
        float(lerp(from.blueF(), to.blueF(), t)), float(lerp(from.alphaF(), to.alphaF(), t)));
}

// Paths blend point by point, which makes sense just for outlines of the same structure. If the
// element counts or types differ, the first path stays until t reaches 1 and the second then
// replaces it.
QPainterPath lerp(const QPainterPath& a, const QPainterPath& b, double t) {
    if (a.elementCount() != b.elementCount()) return t < 1 ? a : b;
    QPainterPath out = a;
    for (int i = 0; i < a.elementCount(); ++i) {
        const auto& ea = a.elementAt(i);
        const auto& eb = b.elementAt(i);
        if (ea.type != eb.type) return t < 1 ? a : b;
        out.setElementPositionAt(i, lerp(ea.x, eb.x, t), lerp(ea.y, eb.y, t));
    }
    return out;
}

}  // namespace

// t may lie outside 0 to 1, since a spring overshoots its target; the numeric kinds then
// extrapolate. Values of different kinds cannot be blended: `from` holds until t reaches 1, except
// that an empty `from` gives way to `to` at once.
LayerValue interpolate(const LayerValue& from, const LayerValue& to, double t) {
    if (from.index() != to.index())
        return t < 1 ? (std::holds_alternative<std::monostate>(from) ? to : from) : to;
    return std::visit(
        [&](const auto& a) -> LayerValue {
            using V = std::decay_t<decltype(a)>;
            const V& b = std::get<V>(to);
            if constexpr (std::is_same_v<V, double>) {
                return lerp(a, b, t);
            } else if constexpr (std::is_same_v<V, QPointF>) {
                return QPointF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t));
            } else if constexpr (std::is_same_v<V, QSizeF>) {
                return QSizeF(lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
            } else if constexpr (std::is_same_v<V, QRectF>) {
                return QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t),
                              lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
            } else if constexpr (std::is_same_v<V, QColor>) {
                return lerp(a, b, t);
            } else if constexpr (std::is_same_v<V, LayerTransform>) {
                // The parts are blended rather than the matrices. A rotation from 0 to 2 pi
                // therefore makes a full turn, where the two matrices would be practically equal
                // and show no motion.
                return LayerTransform{lerp(a.scaleX, b.scaleX, t), lerp(a.scaleY, b.scaleY, t),
                                      lerp(a.rotation, b.rotation, t), lerp(a.tx, b.tx, t),
                                      lerp(a.ty, b.ty, t)};
            } else if constexpr (std::is_same_v<V, QPainterPath>) {
                return lerp(a, b, t);
            } else {
                // Kinds without a halfway state switch over at the end.
                return t < 1 ? from : to;
            }
        },
        from);
}

// ---- timing curves ----

namespace {

// A cubic curve from (0, 0) to (1, 1) with two control points. at() evaluates one coordinate, so
// the same function serves x with x1, x2 and y with y1, y2.
struct Bezier {
    double x1, y1, x2, y2;
    static double at(double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    }
};

Bezier curve(Timing timing) {
    switch (timing) {
        case Timing::Linear:
            return {0, 0, 1, 1};
        case Timing::EaseIn:
            return {0.42, 0, 1, 1};
        case Timing::EaseOut:
            return {0, 0, 0.58, 1};
        case Timing::EaseInEaseOut:
            return {0.42, 0, 0.58, 1};
        case Timing::Default:
            return {0.25, 0.1, 0.25, 1};
    }
    return {0, 0, 1, 1};
}

// Bisection on the monotonic x(s); 30 steps give far below a pixel's error.
// Its first steps try the same midpoints for every x: their x(s) are worked
// out once per curve, in the order the steps visit them (the midpoint after
// node i is node 2i + 1 below it and 2i + 2 above it), with the same arithmetic.
// The later steps need x(s) only at midpoints close to where x(s) = x: the
// others go the way the curve rises. Either way each step goes where the
// full bisection goes, and it ends on the same bit.
constexpr int kSteps = 30;
// Ten steps need 2^10 - 1 = 1023 midpoints for each curve. One more step would double the table
// and save a single evaluation per lookup.
constexpr int kStepsLookedUp = 10;
// Bounds the rounding error of Bezier::at() on [0, 1] (under 1e-15) with room.
constexpr double kAtError = 1e-14;
// How far from the root found by Newton's method midpoints are worked out.
constexpr double kNearRoot = 1e-10;

struct Solver {
    Bezier bezier;
    std::array<double, (1 << kStepsLookedUp) - 1> midpoints;

    explicit Solver(Timing timing) : bezier(curve(timing)) { fill(0, 0, 1, 0); }
    // Walks the bisection as a tree: node 0 holds x(1/2), node 1 holds x(1/4) and node 2 holds
    // x(3/4). The halving must stay the same as in solve(), or the table would describe other
    // midpoints than the ones visited there.
    void fill(size_t node, double lo, double hi, int step) {
        const double s = (lo + hi) / 2;
        midpoints[node] = at(s);
        if (step + 1 == kStepsLookedUp) return;
        fill(2 * node + 1, lo, s, step + 1);
        fill(2 * node + 2, s, hi, step + 1);
    }
    double at(double s) const { return Bezier::at(bezier.x1, bezier.x2, s); }
    // dx/ds, never negative: every curve's control points lie in [0, 1].
    double slope(double s) const {
        const double u = 1 - s;
        return 3 *
               (u * u * bezier.x1 + 2 * u * s * (bezier.x2 - bezier.x1) + s * s * (1 - bezier.x2));
    }
    // Finds the s at which the curve's x equals the given x and returns y there. For EaseIn and x
    // = 0.6575 that is s = 0.5, since 3 * 0.25 * 0.5 * 0.42 + 0.375 + 0.125 = 0.6575, and y is
    // 0.5, apart from rounding. Expects x strictly between 0 and 1, which timingCurve() sees to.
    double solve(double x) const {
        double lo = 0, hi = 1, s = x;
        // The values of x(s) at both ends of the interval, kept along with lo and hi so that the
        // chord below needs no further evaluation.
        double atLo = 0, atHi = 1;
        size_t node = 0;
        for (int i = 0; i < kStepsLookedUp; ++i) {
            s = (lo + hi) / 2;
            if (midpoints[node] < x) {
                lo = s;
                atLo = midpoints[node];
                node = 2 * node + 2;
            } else {
                hi = s;
                atHi = midpoints[node];
                node = 2 * node + 1;
            }
        }
        // From the chord of the curve between lo and hi, two steps of
        // Newton's method come within far less than kNearRoot of the root.
        double root = atHi > atLo ? lo + (x - atLo) / (atHi - atLo) * (hi - lo) : lo;
        for (int i = 0; i < 2; ++i) {
            const double d = slope(root);
            // A zero slope would divide by zero. Stopping is harmless, because the test below
            // checks the root before it is relied on.
            if (!(d > 0)) break;
            root = std::clamp(root - (at(root) - x) / d, lo, hi);
        }
        // Below `under` the exact curve stays under x - kAtError, so at()
        // stays under x; above `over` likewise over it. Near a flat end the
        // margin may not show: then every midpoint is worked out.
        const double under = root - kNearRoot, over = root + kNearRoot;
        // EaseIn has slope 3 * (1 - 1) = 0 at s = 1, so close to that end x(s) barely changes over
        // kNearRoot and this test fails.
        if (at(under) < x - 2 * kAtError && at(over) > x + 2 * kAtError) {
            // The midpoints of all steps but the last are multiples of 2^-29:
            // with none from under to over, the bisection ends in the one
            // such interval that holds both, on its middle.
            constexpr double kCells = double(1 << (kSteps - 1));
            if (under > lo && over < hi) {
                // Multiplying by a power of two is exact, so the cell number is reliable. `under`
                // must lie strictly inside the cell, because a midpoint on its edge would still
                // have to be compared.
                const auto cell = static_cast<qint64>(under * kCells);
                if (double(cell) < under * kCells && static_cast<qint64>(over * kCells) == cell)
                    return Bezier::at(bezier.y1, bezier.y2, (2 * double(cell) + 1) / (2 * kCells));
            }
            for (int i = kStepsLookedUp; i < kSteps; ++i) {
                s = (lo + hi) / 2;
                // Midpoints outside the narrow band are decided by position alone. Inside it the
                // rounded at(s) has the say, as it does in the plain bisection.
                if (s < under || (s <= over && at(s) < x))
                    lo = s;
                else
                    hi = s;
            }
        } else {
            for (int i = kStepsLookedUp; i < kSteps; ++i) {
                s = (lo + hi) / 2;
                if (at(s) < x)
                    lo = s;
                else
                    hi = s;
            }
        }
        return Bezier::at(bezier.y1, bezier.y2, s);
    }
};

const Solver& solver(Timing timing) {
    // The tables are built together at the first call and live until the program ends, so the
    // returned reference stays valid. Five tables of 1023 doubles take about 40 KB.
    static const Solver easeIn(Timing::EaseIn), easeOut(Timing::EaseOut),
        easeInEaseOut(Timing::EaseInEaseOut), standard(Timing::Default), linear(Timing::Linear);
    switch (timing) {
        case Timing::EaseIn:
            return easeIn;
        case Timing::EaseOut:
            return easeOut;
        case Timing::EaseInEaseOut:
            return easeInEaseOut;
        case Timing::Default:
            return standard;
        case Timing::Linear:
            break;
    }
    return linear;
}

}  // namespace

// Input outside 0 to 1 is clamped. The ends are returned as they are, so an animation starts and
// finishes on its exact values instead of a bisection's approximation.
double timingCurve(Timing timing, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (timing == Timing::Linear || t == 0 || t == 1) return t;
    return solver(timing).solve(t);
}

// ---- springs ----

namespace {

// Displacement from the target as a fraction of the distance, x(0) = 1.
double springDisplacement(double m, double k, double c, double v0, double t) {
    double w0 = std::sqrt(k / m);
    double zeta = c / (2 * std::sqrt(k * m));
    // Below critical damping the spring swings around the target: b is chosen so that the sine
    // term supplies what the initial velocity needs beyond the decay.
    if (zeta < 1) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        double b = (zeta * w0 - v0) / wd;
        return std::exp(-zeta * w0 * t) * (std::cos(wd * t) + b * std::sin(wd * t));
    }
    // The critical case stands apart because both roots of the general formula coincide there and
    // r1 - r2 would be 0.
    if (zeta == 1) return (1 + (w0 - v0) * t) * std::exp(-w0 * t);
    double root = w0 * std::sqrt(zeta * zeta - 1);
    double r1 = -zeta * w0 + root, r2 = -zeta * w0 - root;
    double c2 = (r1 + v0) / (r1 - r2);
    return (1 - c2) * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

// A spring counts as settled once it stays within this fraction of the
// distance it travels: 0.1%, under half a pixel for any move across a screen.
constexpr double kSettleThreshold = 0.001;

}  // namespace

// The time after which the spring stays within kSettleThreshold of its target. Without positive
// mass, stiffness and damping there is no such time, and the answer is 0.
double LayerAnimation::settlingDuration() const {
    double m = mass, k = stiffness, c = damping, v0 = initialVelocity;
    if (m <= 0 || k <= 0 || c <= 0) return 0;
    double w0 = std::sqrt(k / m);
    double zeta = c / (2 * std::sqrt(k * m));
    if (zeta < 1) {
        // Underdamped: the displacement stays inside an exponential envelope.
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        double b = (zeta * w0 - v0) / wd;
        double amplitude = std::sqrt(1 + b * b);
        // Solves amplitude * exp(-zeta * w0 * t) = threshold for t. With mass 1, stiffness 100,
        // damping 10 and no initial velocity, w0 is 10, zeta 0.5 and amplitude 1.155, which gives
        // ln(1155) / 5, about 1.41 seconds.
        return std::max(0.0, std::log(amplitude / kSettleThreshold) / (zeta * w0));
    }
    // Critically and overdamped springs creep in; find the last time outside the band.
    double last = 0;
    // Steps of a millisecond, up to a minute. One step inside the band is not enough to stop: a
    // strong initial velocity can carry the spring through the target and out on the other side,
    // so a full second inside is required.
    for (double t = 0; t < 60; t += 0.001) {
        if (std::abs(springDisplacement(m, k, c, v0, t)) > kSettleThreshold)
            last = t;
        else if (t > last + 1)
            break;
    }
    return last;
}

// The whole running time, repeats included: 0.25 s with autoreverse and a repeat count of 3 gives
// 0.5 * 3 = 1.5 s. A repeat count of 0 or less means one run, and an infinite one gives infinity
// even for a zero duration.
double LayerAnimation::activeDuration() const {
    double cycle = std::max(duration, 0.0) * (autoreverses ? 2 : 1);
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    return cycle * (repeatCount > 0 ? double(repeatCount) : 1.0);
}

// Maps the time since the start to a place within one cycle, then to a value according to the
// type. A negative time, as presentation() passes for fillsBackwards, gives the starting value.
LayerValue LayerAnimation::valueAt(double elapsed) const {
    // Keeps the division below defined for a zero duration. Such an animation has a total of 0 as
    // well, so from its start on it shows its end value.
    double d = std::max(duration, 1e-9);
    double total = activeDuration();
    double local;
    if (elapsed >= total) {
        // Once over, an animation that reverses rests where it began and another at its end. This
        // matters for those kept after completion.
        local = autoreverses ? 0 : d;
    } else {
        double cycle = d * (autoreverses ? 2 : 1);
        // fmod returns a value below the cycle as it is, only slower.
        const double e = std::max(elapsed, 0.0);
        local = e < cycle ? e : std::fmod(e, cycle);
        // Folds the way back onto the way out: with d = 0.25, a local time of 0.3 becomes 0.5 -
        // 0.3 = 0.2.
        if (autoreverses && local > d) local = cycle - local;
    }
    double t = std::clamp(local / d, 0.0, 1.0);

    switch (type) {
        case Type::Basic:
            return interpolate(from, to,
                               hasTiming && !timingFunctions.isEmpty()
                                   ? timingCurve(timingFunctions.first(), t)
                                   : t);
        case Type::Spring: {
            double progress =
                t >= 1 ? 1
                       : 1 - springDisplacement(mass, stiffness, damping, initialVelocity, local);
            return interpolate(from, to, progress);
        }
        case Type::Keyframe: {
            int n = int(values.size());
            // An empty result tells presentation() to leave the model value in place.
            if (n == 0) return {};
            if (n == 1) return values.first();
            auto timeOf = [&](int i) {
                // Key times count when there is one for each value; otherwise the values are
                // spaced evenly. Five values then sit at 0, 0.25, 0.5, 0.75 and 1.
                return keyTimes.size() == n ? keyTimes[i] : double(i) / (n - 1);
            };
            // Stops at n - 2 so that values[seg + 1] exists. With five even values, t = 0.6 passes
            // 0.25 and 0.5, which gives segment 2 and f = 0.1 / 0.25 = 0.4.
            int seg = 0;
            while (seg < n - 2 && t >= timeOf(seg + 1)) ++seg;
            double t0 = timeOf(seg), t1 = timeOf(seg + 1);
            // Two equal key times make a jump: the segment has no length, so f is 1 and the later
            // value shows. Before a first key time above 0 the clamp holds the first value.
            double f = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
            // Each segment has its own curve, and when there are fewer curves than segments the
            // last one serves the rest.
            Timing timing = timingFunctions.isEmpty()
                                ? Timing::Linear
                                : timingFunctions[std::min<int>(seg, timingFunctions.size() - 1)];
            return interpolate(values[seg], values[seg + 1], timingCurve(timing, f));
        }
    }
    return {};
}

// ---- key paths ----

namespace {

// Takes a value just when it holds exactly the field's type. On a mismatch the field keeps its
// value and the caller gets false.
template <typename T>
bool assign(T& field, const LayerValue& v) {
    if (auto p = std::get_if<T>(&v)) {
        field = *p;
        return true;
    }
    return false;
}

}  // namespace

// The reading side of the key paths. Its names must agree with keyPathOf(), because
// Layer::setValue() reads through here and writes through there. An unknown name gives an empty
// value.
LayerValue LayerProps::value(const QString& k) const {
    if (k == "position") return position;
    if (k == "position.x") return position.x();
    if (k == "position.y") return position.y();
    if (k == "opacity") return opacity;
    if (k == "transform") return transform;
    // One number has to stand for both axes, so this is their mean: scales 1 and 2 read as 1.5.
    // Writing the same path sets both axes to the given number.
    if (k == "transform.scale") return (transform.scaleX + transform.scaleY) / 2;
    if (k == "transform.scale.x") return transform.scaleX;
    if (k == "transform.scale.y") return transform.scaleY;
    if (k == "transform.rotation.z" || k == "transform.rotation") return transform.rotation;
    if (k == "transform.translation.x") return transform.tx;
    if (k == "transform.translation.y") return transform.ty;
    if (k == "bounds") return bounds;
    if (k == "bounds.size") return bounds.size();
    if (k == "anchorPoint") return anchorPoint;
    if (k == "zPosition") return zPosition;
    if (k == "contents") return contents;
    if (k == "backgroundColor") return backgroundColor;
    if (k == "cornerRadius") return cornerRadius;
    if (k == "borderColor") return borderColor;
    if (k == "borderWidth") return borderWidth;
    if (k == "shadowColor") return shadowColor;
    if (k == "shadowOpacity") return shadowOpacity;
    if (k == "shadowRadius") return shadowRadius;
    if (k == "shadowOffset") return shadowOffset;
    if (k == "path") return path;
    if (k == "fillColor") return fillColor;
    if (k == "strokeColor") return strokeColor;
    if (k == "lineWidth") return lineWidth;
    if (k == "strokeStart") return strokeStart;
    if (k == "strokeEnd") return strokeEnd;
    if (k == "fontSize") return fontSize;
    if (k == "foregroundColor") return foregroundColor;
    if (k == "startPoint") return startPoint;
    if (k == "endPoint") return endPoint;
    return {};
}

// A key path resolved from its text. addAnimation() stores it with the animation, so that
// presentation() need not compare strings for each value it applies.
enum class LayerKeyPath : quint8 {
    Unknown,
    Position,
    PositionX,
    PositionY,
    Opacity,
    Transform,
    TransformScale,
    TransformScaleX,
    TransformScaleY,
    TransformRotation,
    TransformTranslationX,
    TransformTranslationY,
    Bounds,
    BoundsSize,
    AnchorPoint,
    ZPosition,
    Contents,
    BackgroundColor,
    CornerRadius,
    BorderColor,
    BorderWidth,
    ShadowColor,
    ShadowOpacity,
    ShadowRadius,
    ShadowOffset,
    Path,
    FillColor,
    StrokeColor,
    LineWidth,
    StrokeStart,
    StrokeEnd,
    FontSize,
    ForegroundColor,
    StartPoint,
    EndPoint,
};

namespace {

// A new property needs a line here, an enumerator, a case in assignKeyPath() and a line in
// LayerProps::value(). Missing here, its animations are accepted but skipped as Unknown.
LayerKeyPath keyPathOf(const QString& k) {
    using K = LayerKeyPath;
    if (k == "position") return K::Position;
    if (k == "position.x") return K::PositionX;
    if (k == "position.y") return K::PositionY;
    if (k == "opacity") return K::Opacity;
    if (k == "transform") return K::Transform;
    if (k == "transform.scale") return K::TransformScale;
    if (k == "transform.scale.x") return K::TransformScaleX;
    if (k == "transform.scale.y") return K::TransformScaleY;
    if (k == "transform.rotation.z" || k == "transform.rotation") return K::TransformRotation;
    if (k == "transform.translation.x") return K::TransformTranslationX;
    if (k == "transform.translation.y") return K::TransformTranslationY;
    if (k == "bounds") return K::Bounds;
    if (k == "bounds.size") return K::BoundsSize;
    if (k == "anchorPoint") return K::AnchorPoint;
    if (k == "zPosition") return K::ZPosition;
    if (k == "contents") return K::Contents;
    if (k == "backgroundColor") return K::BackgroundColor;
    if (k == "cornerRadius") return K::CornerRadius;
    if (k == "borderColor") return K::BorderColor;
    if (k == "borderWidth") return K::BorderWidth;
    if (k == "shadowColor") return K::ShadowColor;
    if (k == "shadowOpacity") return K::ShadowOpacity;
    if (k == "shadowRadius") return K::ShadowRadius;
    if (k == "shadowOffset") return K::ShadowOffset;
    if (k == "path") return K::Path;
    if (k == "fillColor") return K::FillColor;
    if (k == "strokeColor") return K::StrokeColor;
    if (k == "lineWidth") return K::LineWidth;
    if (k == "strokeStart") return K::StrokeStart;
    if (k == "strokeEnd") return K::StrokeEnd;
    if (k == "fontSize") return K::FontSize;
    if (k == "foregroundColor") return K::ForegroundColor;
    if (k == "startPoint") return K::StartPoint;
    if (k == "endPoint") return K::EndPoint;
    return K::Unknown;
}

// Writes one property and reports whether the value's type suited it. On false `p` is unchanged,
// which lets presentation() ignore the result.
bool assignKeyPath(LayerProps& p, LayerKeyPath k, const LayerValue& v) {
    using K = LayerKeyPath;
    const double* d = std::get_if<double>(&v);
    switch (k) {
        case K::Unknown:
            return false;
        case K::Position:
            return assign(p.position, v);
        case K::PositionX:
            // `d` is null for a value that is not a number. The comma expression performs the
            // write and then yields true.
            return d && (p.position.setX(*d), true);
        case K::PositionY:
            return d && (p.position.setY(*d), true);
        case K::Opacity:
            return assign(p.opacity, v);
        case K::Transform:
            return assign(p.transform, v);
        case K::TransformScale:
            return d && (p.transform.scaleX = p.transform.scaleY = *d, true);
        case K::TransformScaleX:
            return assign(p.transform.scaleX, v);
        case K::TransformScaleY:
            return assign(p.transform.scaleY, v);
        case K::TransformRotation:
            return assign(p.transform.rotation, v);
        case K::TransformTranslationX:
            return assign(p.transform.tx, v);
        case K::TransformTranslationY:
            return assign(p.transform.ty, v);
        case K::Bounds:
            return assign(p.bounds, v);
        case K::BoundsSize: {
            // Goes through a local because the size is not a field of its own. The origin of the
            // bounds is kept.
            QSizeF s;
            return assign(s, v) && (p.bounds.setSize(s), true);
        }
        case K::AnchorPoint:
            return assign(p.anchorPoint, v);
        case K::ZPosition:
            return assign(p.zPosition, v);
        case K::Contents:
            return assign(p.contents, v);
        case K::BackgroundColor:
            return assign(p.backgroundColor, v);
        case K::CornerRadius:
            return assign(p.cornerRadius, v);
        case K::BorderColor:
            return assign(p.borderColor, v);
        case K::BorderWidth:
            return assign(p.borderWidth, v);
        case K::ShadowColor:
            return assign(p.shadowColor, v);
        case K::ShadowOpacity:
            return assign(p.shadowOpacity, v);
        case K::ShadowRadius:
            return assign(p.shadowRadius, v);
        case K::ShadowOffset:
            return assign(p.shadowOffset, v);
        case K::Path:
            return assign(p.path, v);
        case K::FillColor:
            return assign(p.fillColor, v);
        case K::StrokeColor:
            return assign(p.strokeColor, v);
        case K::LineWidth:
            return assign(p.lineWidth, v);
        case K::StrokeStart:
            return assign(p.strokeStart, v);
        case K::StrokeEnd:
            return assign(p.strokeEnd, v);
        case K::FontSize:
            return assign(p.fontSize, v);
        case K::ForegroundColor:
            return assign(p.foregroundColor, v);
        case K::StartPoint:
            return assign(p.startPoint, v);
        case K::EndPoint:
            return assign(p.endPoint, v);
    }
    return false;
}

}  // namespace

bool LayerProps::setValue(const QString& k, const LayerValue& v) {
    return assignKeyPath(*this, keyPathOf(k), v);
}

// ---- layer ----

Layer::RenderCache& Layer::renderCache() const {
    if (!renderCache_) renderCache_ = std::make_shared<RenderCache>();
    return *renderCache_;
}

// To be called after a change of the layer's own values. A new revision and the dirty mark concern
// this layer, while disturb() tells its ancestors.
void Layer::changed() {
    ++revision_;
    damage_.dirty = true;
    disturb();
    LayerClock::shared().markDirty();
}

// Clears `quiet` up to the root, so that no ancestor goes on claiming that nothing below it has
// changed.
void Layer::disturb() {
    for (Layer* layer = this; layer; layer = layer->superlayer_) layer->damage_.quiet = false;
}

// Neither marks the layer dirty nor wakes the clock. Callers that make the model value show again
// do so themselves, through changed() or damage_.dirty.
void Layer::animationsChanged() {
    ++revision_;
    disturb();
    // Values of finished animations keep no images alive.
    if (animations_.empty() && renderCache_) renderCache_->presented.reset();
}

namespace {

// Hands the rects a subtree covered to the top of the tree it leaves, so that
// its view clears them, and forgets them.
void forgetDrawn(Layer& layer, QRegion& into) {
    auto& d = layer.damage();
    if (!d.drawn.isEmpty()) into += d.drawn;
    d.drawn = QRect();
    // A layer that is later added to another tree has nothing drawn there yet, so it must paint in
    // full.
    d.dirty = true;
    if (layer.mask()) forgetDrawn(*layer.mask(), into);
    for (const auto& sub : layer.sublayers()) forgetDrawn(*sub, into);
}

// The top of the tree, where removed layers' rects are kept. A masked layer
// on the way draws its sublayers itself: it repaints as a whole.
Layer& topOf(Layer& layer) {
    Layer* top = &layer;
    for (;;) {
        if (top->mask()) top->damage().dirty = true;
        top->damage().quiet = false;
        if (!top->superlayer()) return *top;
        top = top->superlayer();
    }
}

}  // namespace

// Returns whether the value was accepted, not whether it differed. Writing a value equal to the
// present one is accepted without causing a repaint.
bool Layer::setValue(const QString& keyPath, const LayerValue& value) {
    // Must be read before props_ is written, as there is no other record of the old value.
    const LayerValue before = props_.value(keyPath);
    bool ok = props_.setValue(keyPath, value);
    if (ok && (std::holds_alternative<std::monostate>(before) || props_.value(keyPath) != before))
        changed();
    return ok;
}

// The rectangle in the superlayer before the transform is applied. Position (100, 100), anchor
// (0.5, 0.5) and size 40 by 20 give a frame from (80, 90).
QRectF Layer::frame() const {
    QSizeF s = props_.bounds.size();
    return QRectF(props_.position.x() - props_.anchorPoint.x() * s.width(),
                  props_.position.y() - props_.anchorPoint.y() * s.height(), s.width(), s.height());
}

// The inverse of frame(): the anchor point stays as it is and the position is derived from it. The
// origin of the bounds is kept too, so content shifted within the layer stays shifted.
void Layer::setFrame(const QRectF& f) {
    const QRectF bounds(props_.bounds.topLeft(), f.size());
    const QPointF position(f.x() + props_.anchorPoint.x() * f.width(),
                           f.y() + props_.anchorPoint.y() * f.height());
    if (bounds == props_.bounds && position == props_.position) return;
    props_.bounds = bounds;
    props_.position = position;
    changed();
}

// Sets the four values together, so that a new shadow raises one change and an equal one none.
void Layer::setShadow(const QColor& color, double opacity, double radius, const QSizeF& offset) {
    if (props_.shadowColor == color && props_.shadowOpacity == opacity &&
        props_.shadowRadius == radius && props_.shadowOffset == offset)
        return;
    props_.shadowColor = color;
    props_.shadowOpacity = opacity;
    props_.shadowRadius = radius;
    props_.shadowOffset = offset;
    changed();
}

void Layer::addSublayer(const LayerPtr& layer) {
    // The index is taken before a possible removal. Adding A again to A, B, C passes 3, the
    // removal leaves two layers, and the clamp to 2 puts A last.
    insertSublayer(layer, int(sublayers_.size()));
}

// Moves the layer here from wherever it was, so it has at most one parent. The index counts
// positions after that removal, and one out of range is clamped.
void Layer::insertSublayer(const LayerPtr& layer, int index) {
    if (!layer || layer.get() == this) return;
    LayerPtr keep = layer;  // removing it from its old parent must not free it
    keep->removeFromSuperlayer();
    index = std::clamp(index, 0, int(sublayers_.size()));
    sublayers_.insert(sublayers_.begin() + index, keep);
    // A plain back pointer: the parent owns its sublayers through sublayers_, not the reverse. It
    // must be set before changed(), which walks up through it to disturb the new ancestors.
    keep->superlayer_ = this;
    keep->damage_.lost = QRegion();  // kept only by the top of a shown tree
    keep->changed();
}

void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    // Must come before the link is cut. The drawn areas go to the root of the old tree, which is
    // found through the parent, and would otherwise stay on screen.
    forgetDrawn(*this, topOf(*parent).damage_.lost);
    superlayer_ = nullptr;
    auto& subs = parent->sublayers_;
    auto it =
        std::find_if(subs.begin(), subs.end(), [&](const LayerPtr& l) { return l.get() == this; });
    if (it != subs.end()) subs.erase(it);  // may free this layer: touch nothing after
    LayerClock::shared().markDirty();
}

void Layer::removeAllSublayers() {
    if (sublayers_.empty()) return;
    // The list is moved out first, so this layer is already empty while the old sublayers are
    // unlinked. They are released when the local list goes out of scope.
    auto subs = std::move(sublayers_);
    sublayers_.clear();
    QRegion& lost = topOf(*this).damage_.lost;
    for (auto& l : subs) {
        forgetDrawn(*l, lost);
        // A sublayer that is also held elsewhere outlives this call, and must not keep a pointer
        // to a parent that may be gone later.
        l->superlayer_ = nullptr;
    }
    LayerClock::shared().markDirty();
}

void Layer::setMask(const LayerPtr& mask) {
    if (mask_ == mask) return;
    mask_ = mask;
    changed();
}

// An animation already stored under the key is replaced. A start time of 0 or less means now. The
// layer must be owned by a shared_ptr, or the clock would be handed an empty weak pointer.
void Layer::addAnimation(LayerAnimation animation, const QString& key) {
    if (animation.beginTime <= 0) animation.beginTime = LayerClock::shared().time();
    removeAnimation(key);
    // Resolved before the animation is moved from in the next statement.
    const LayerKeyPath keyPath = keyPathOf(animation.keyPath);
    animations_.push_back({key, std::move(animation), keyPath});
    animationsChanged();
    LayerClock::shared().track(weak_from_this());
}

void Layer::removeAnimation(const QString& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(),
                           [&](const Added& a) { return a.key == key; });
    if (it == animations_.end()) return;
    animations_.erase(it);
    animationsChanged();
    // Without the animation the model value shows again, which needs a repaint;
    // animationsChanged() alone would not ask for one.
    changed();
}

void Layer::removeAllAnimations() {
    if (animations_.empty()) return;
    animations_.clear();
    animationsChanged();
    changed();
}

// The pointer leads into animations_, so do not keep it across adding, removing or pruning
// animations. Null when the key is not in use.
const LayerAnimation* Layer::animation(const QString& key) const {
    for (const auto& a : animations_) {
        if (a.key == key) return &a.animation;
    }
    return nullptr;
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& a : animations_) keys << a.key;
    return keys;
}

// Drops the animations that have run out and may go, and returns whether others still need frames.
// Those kept after completion stay in the list but no longer count as running.
bool Layer::pruneFinished(double time) {
    const auto removed = std::erase_if(animations_, [&](const Added& entry) {
        const LayerAnimation& a = entry.animation;
        return a.removedOnCompletion && time - a.beginTime >= a.activeDuration();
    });
    if (removed) {
        damage_.dirty = true;  // the model value shows again
        animationsChanged();
    }
    return animatesAt(time);
}

// An animation that starts in the future has a negative elapsed time and counts as running, so a
// delayed start is not forgotten. An infinite one counts at any time.
bool Layer::animatesAt(double time) const {
    return std::any_of(animations_.begin(), animations_.end(), [&](const Added& entry) {
        return time - entry.animation.beginTime < entry.animation.activeDuration();
    });
}

// Builds the values to draw at `time` without touching the model. Animations apply in the order
// they were added, so of two on the same path the later wins, while paths for different parts,
// such as scale and rotation, combine.
LayerProps Layer::presentation(double time) const {
    if (animations_.empty()) return props_;
    LayerProps p = props_;
    for (const auto& [key, a, keyPath] : animations_) {
        if (keyPath == LayerKeyPath::Unknown) continue;
        double elapsed = time - a.beginTime;
        if (elapsed < 0 && !a.fillsBackwards) continue;
        // pruneFinished() may not have run for this time yet, so a finished animation is left out
        // here as well.
        if (a.removedOnCompletion && elapsed >= a.activeDuration()) continue;
        LayerValue v = a.valueAt(elapsed);
        if (!std::holds_alternative<std::monostate>(v)) assignKeyPath(p, keyPath, v);
    }
    return p;
}

// Works out the whole presentation for one value; when several are needed, call presentation()
// once and read from its result.
LayerValue Layer::presentationValue(const QString& keyPath, double time) const {
    return presentation(time).value(keyPath);
}
