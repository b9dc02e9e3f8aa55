/*
 * Flies a fresh card from the pin to the reading point and back on an overlay window of its own.
 * The pinned window is made fully transparent first; nested waits then start each leg, and the
 * last one shows the pin again and dismisses the overlay.
 */
#include "notes/NoteReplay.h"

#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"

namespace NoteReplay {

void run(const Reminder& reminder, const std::shared_ptr<StageWindow>& pinnedAt, const Screen& on) {
    if (!pinnedAt) return;
    auto overlay = StageWindow::make(on.frame, WindowLevel::aboveMenuBar, false);
    overlay->show();
    pinnedAt->setWindowOpacity(0);

    const double tilt = PinBoard::tilt(reminder.id);
    const LayerTransform pinned{PinBoard::scale, PinBoard::scale, tilt, 0, 0};
    // The pin's centre within the overlay: a centre at (1500, 300) on a screen whose corner is at
    // (1440, 0) becomes (60, 300).
    const QPointF home = pinnedAt->frame().center() - on.frame.topLeft();
    auto card = std::make_shared<NoteCardView>(reminder, on.backingScale);
    card->layer()->setPosition(home);
    card->layer()->setTransform(pinned);
    overlay->root()->addSublayer(card->layer());

    move(*card->layer(), Geo::readingPoint(on, NoteCardView::size()), 0.3, Timing::EaseInEaseOut,
         Spring::soft);
    animate(*card->layer(), "transform", LayerTransform::rotationZ(tilt), 0.3,
            Timing::EaseInEaseOut, Spring::soft);

    // Held weakly, so the replay does not keep the pinned window alive; if it goes meanwhile, the
    // overlay is still dismissed.
    std::weak_ptr<StageWindow> pin = pinnedAt;
    wait(0.35, [overlay, card, home, pinned, pin] {
        const double w = card->writeOn();
        wait(w + 2.5, [overlay, card, home, pinned, pin] {
            move(*card->layer(), home, 0.45, Timing::EaseInEaseOut);
            animate(*card->layer(), "transform", pinned, 0.45, Timing::EaseInEaseOut);
            wait(0.47, [overlay, card, pin] {
                if (auto w = pin.lock()) w->setWindowOpacity(1);
                overlay->dismiss();
            });
        });
    });
}

}  // namespace NoteReplay
