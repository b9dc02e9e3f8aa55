/*
 * Flies a small note card from a screen point to the reading point inside an overlay window, then
 * puts a reading card in the same place and dismisses the overlay. The reading card is held in a
 * shared map under its note's id, and its finish callback takes it out again.
 */
#include "notes/CardOpening.h"

#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"

QHash<QUuid, std::shared_ptr<ReadingCard>>& CardOpening::live() {
    return Services::get<LiveCards>().cards;
}

void CardOpening::present(const Reminder& reminder, QPointF from, bool announce) {
    const Screen screen = Geo::primary();
    auto overlay = StageWindow::make(screen.frame, WindowLevel::aboveMenuBar, false);
    overlay->show();
    if (announce) emit NotificationHub::shared().vendrixArrived();
    const QPointF target = ReadingCard::readingPoint(screen);

    auto card = std::make_shared<NoteCardView>(reminder, screen.backingScale);
    // Layers in the overlay count from the screen's top left corner, so a global x of 500 on a
    // screen starting at 100 becomes 400.
    card->layer()->setPosition(from - screen.frame.topLeft());
    card->layer()->setTransform(LayerTransform::scale(0.12));
    overlay->root()->addSublayer(card->layer());
    Sfx::play("Pop", 0.35f);
    move(*card->layer(), target, kFlightSeconds, Timing::EaseOut);
    animate(*card->layer(), "transform", LayerTransform::rotationZ(PinBoard::tilt(reminder.id)),
            kFlightSeconds, Timing::EaseOut);

    // Fires 0.02 s after the flight ends; the overlay then stays another 0.2 s under the new card,
    // so there is no empty moment between the two.
    wait(kOpensAfter, [reminder, target, screen, overlay, card] {
        keep(reminder, target + screen.frame.topLeft(), screen)->start();
        wait(0.2, [overlay, card] { overlay->dismiss(); });
    });
}

std::shared_ptr<ReadingCard> CardOpening::keep(const Reminder& reminder, QPointF centre,
                                               const Screen& screen) {
    const QUuid id = reminder.id;
    // The callback needs the card's address before make() has returned it, so it reads the address
    // from this shared cell, filled in right after.
    auto owner = std::make_shared<const ReadingCard*>(nullptr);
    // Only its own entry: a later opening of the same note may have taken the id.
    auto reading = ReadingCard::make(reminder, centre, screen, [id, owner] {
        auto& cards = live();
        auto it = cards.find(id);
        if (it != cards.end() && it->get() == *owner) cards.erase(it);
    });
    *owner = reading.get();
    live().insert(id, reading);
    return reading;
}
