#pragma once

#include "notes/NoteCardView.h"
#include "notes/Reminder.h"
#include "platform/Layer.h"

#include <QPointF>

#include <functional>
#include <memory>

// A partner letter arriving: the envelope grows and floats up, opens, the
// note card rises out of it and the envelope drops away.
namespace EnvelopeOpening {

constexpr double kOpenAt = 0.65;
constexpr double kCardAt = 1.05;
constexpr double kSeconds = 1.57;

// Plays in `in`; `from` and `to` are in its coordinates. `arrived` gets the
// card, whose layer then stands at `to` in `in`, turned by the note's tilt.
void run(const Reminder& reminder, QPointF from, double startScale, QPointF to, const LayerPtr& in,
         double scaleFactor, std::function<void(std::shared_ptr<NoteCardView>)> arrived);

}  // namespace EnvelopeOpening
