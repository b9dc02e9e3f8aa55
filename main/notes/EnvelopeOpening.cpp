/*
 * Runs a letter's arrival as three timed steps inside the caller's layer. The envelope travels to
 * 70 pt below the target, its flap opens, then the card rises to the target while the envelope
 * sinks and fades. The card is held by the waiting steps until it is handed to `arrived`.
 */
#include "notes/EnvelopeOpening.h"

#include "notes/Envelope.h"
#include "notes/PinBoard.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"

#include <algorithm>

namespace EnvelopeOpening {

void run(const Reminder& reminder, QPointF from, double startScale, QPointF to, const LayerPtr& in,
         double scaleFactor, std::function<void(std::shared_ptr<NoteCardView>)> arrived) {
    const double tilt = PinBoard::tilt(reminder.id);
    const Envelope::Parts envelope = Envelope::make(scaleFactor);
    const LayerPtr container = envelope.container;
    container->setPosition(from);
    container->setTransform(LayerTransform::scale(startScale));
    in->addSublayer(container);

    const QPointF below(to.x(), to.y() - 70);
    move(*container, below, 0.5, Timing::EaseOut);
    // Replaces the start scale with a pure rotation, so the envelope grows to full size as it
    // moves. Both end at 0.5 s, before the flap opens at 0.65 s.
    animate(*container, "transform", LayerTransform::rotationZ(tilt * 0.5), 0.5, Timing::EaseOut);

    auto card = std::make_shared<NoteCardView>(reminder, scaleFactor);

    wait(kOpenAt, [flap = envelope.flap] { Envelope::open(flap); });
    wait(kCardAt, [in, container, card, below, to, tilt] {
        const LayerPtr& sheet = card->layer();
        sheet->setPosition(below);
        sheet->setTransform(LayerTransform::scale(0.8));
        // Just below the envelope, so the card comes out of it.
        const auto& subs = in->sublayers();
        const auto it = std::find(subs.begin(), subs.end(), container);
        // Inserting at the container's own index pushes the container one place up, leaving the
        // card directly behind it.
        in->insertSublayer(sheet, int(it - subs.begin()));
        move(*sheet, to, 0.5, Timing::EaseOut);
        animate(*sheet, "transform", LayerTransform::rotationZ(tilt), 0.5, Timing::EaseOut);
        move(*container, QPointF(to.x(), to.y() - 210), 0.5, Timing::EaseIn);
        animate(*container, "opacity", 0.0, 0.5, Timing::EaseIn);
    });
    // The last moves end at 1.55 s, just before this. Without a callback the card's layer simply
    // stays in `in`.
    wait(kSeconds, [container, card, arrived = std::move(arrived)] {
        container->removeFromSuperlayer();
        if (arrived) arrived(card);
    });
}

}  // namespace EnvelopeOpening
