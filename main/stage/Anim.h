#pragma once

#include "platform/Layer.h"
#include "platform/RunLoop.h"

#include <initializer_list>
#include <optional>

// The animation kit every moving thing stands on. Layers made here never
// animate a change by themselves: a change that should move goes through
// animate, move or keyframes; anything else takes effect at once.

// Stiffness and damping for spring animations (mass 1, initial velocity 0).
struct Spring {
    double stiffness;
    double damping;

    static const Spring bouncy;  // 190 / 11
    static const Spring soft;    // 120 / 14
    static const Spring snappy;  // 320 / 22
};

// The implicit actions switched off, in order.
const QStringList& implicitActionKeys();

// A new plain layer with implicit actions off.
LayerPtr plain(LayerKind kind = LayerKind::Plain);
void disableImplicit(Layer& layer);

// Animates `keyPath` from where it is seen now to `value`, which becomes the
// model value at once. A running animation of the same key path is replaced,
// so an interrupted animation continues from its on-screen value. With a
// spring, the animation lasts the spring's settling duration and `duration`
// and `timing` are ignored.
void animate(Layer& layer, const QString& keyPath, const LayerValue& value, double duration = 0.3,
             Timing timing = Timing::EaseInEaseOut, std::optional<Spring> spring = std::nullopt);
void move(Layer& layer, const QPointF& to, double duration = 0.3,
          Timing timing = Timing::EaseInEaseOut, std::optional<Spring> spring = std::nullopt);

// Plays `values` over `duration` with one ease-in-ease-out timing per segment;
// repeatCount 0 plays once, AnimationForever repeats. The model is untouched.
constexpr float AnimationForever = LayerAnimation::kForever;
void keyframes(Layer& layer, const QString& keyPath, const QList<LayerValue>& values,
               double duration, float repeatCount = 0, const QString& key = {});
