/*
 * Makes layers that do not animate changes by themselves and adds explicit animations to them.
 * animate sets the model value and covers the jump with an animation from the value on screen;
 * move does the same for the position. keyframes only adds an animation, so the layer shows its
 * model value again afterwards.
 */
#include "stage/Anim.h"

#include "platform/LayerClock.h"

const Spring Spring::bouncy{190, 11};
const Spring Spring::soft{120, 14};
const Spring Spring::snappy{320, 22};

const QStringList& implicitActionKeys() {
    static const QStringList keys{"position",  "bounds",    "contents",    "transform",
                                  "opacity",   "path",      "anchorPoint", "hidden",
                                  "sublayers", "onOrderIn", "onOrderOut",  "frame"};
    return keys;
}

LayerPtr plain(LayerKind kind) {
    LayerPtr layer = Layer::make(kind);
    disableImplicit(*layer);
    return layer;
}

void disableImplicit(Layer& layer) {
    layer.setDisabledActions(implicitActionKeys());
}

void animate(Layer& layer, const QString& keyPath, const LayerValue& value, double duration,
             Timing timing, std::optional<Spring> spring) {
    LayerAnimation a;
    a.keyPath = keyPath;
    // Read before the model value and the running animation are replaced below. A fade from 0 to 1
    // interrupted at 0.4 goes on from 0.4.
    a.from = layer.presentationValue(keyPath, LayerClock::shared().time());
    a.to = value;
    if (spring) {
        a.type = LayerAnimation::Type::Spring;
        a.mass = 1;
        a.stiffness = spring->stiffness;
        a.damping = spring->damping;
        // Depends on the mass, stiffness and damping, so these are set first.
        a.duration = a.settlingDuration();
    } else {
        a.type = LayerAnimation::Type::Basic;
        a.duration = duration;
        a.hasTiming = true;
        a.timingFunctions = {timing};
    }
    layer.setValue(keyPath, value);
    layer.addAnimation(std::move(a), keyPath);
}

void move(Layer& layer, const QPointF& to, double duration, Timing timing,
          std::optional<Spring> spring) {
    animate(layer, "position", to, duration, timing, spring);
}

void keyframes(Layer& layer, const QString& keyPath, const QList<LayerValue>& values,
               double duration, float repeatCount, const QString& key) {
    LayerAnimation a;
    a.type = LayerAnimation::Type::Keyframe;
    a.keyPath = keyPath;
    a.values = values;
    a.duration = duration;
    a.repeatCount = repeatCount;
    // Four values have three segments and get three timings; a single value or an empty list still
    // gets one.
    int segments = std::max(int(values.size()) - 1, 1);
    a.timingFunctions = QList<Timing>(segments, Timing::EaseInEaseOut);
    // Without a key of its own, the animation shares the key that animate uses for this path.
    layer.addAnimation(std::move(a), key.isEmpty() ? keyPath : key);
}
