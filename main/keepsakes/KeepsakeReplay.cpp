/*
 * Opens a letter again as a reading card at the primary screen's reading point and lets it grow to
 * full size on a soft spring.
 */
#include "keepsakes/KeepsakeReplay.h"

#include "notes/CardOpening.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "stage/Anim.h"
#include "stage/Geo.h"

void KeepsakeReplay::show(const Reminder& letter) {
    const Screen screen = Geo::primary();
    const QPointF centre = ReadingCard::readingPoint(screen) + screen.frame.topLeft();
    // As stored now: the inbox's copy may predate an answer.
    const Reminder stored = ReminderStore::shared().reminder(letter.id).value_or(letter);
    auto card = CardOpening::keep(stored, centre, screen);
    card->keepUntilClosed();
    const LayerPtr& content = card->content();
    // The small scale is set before start(), so the card does not begin at full size; the spring
    // then takes it from 0.3 to 1.
    content->setTransform(LayerTransform::scale(0.3));
    card->start();
    animate(*content, "transform", LayerTransform::identity(), kSpring, Timing::Default,
            Spring::soft);
}
