#include "notes/NoteKinds.h"

#include "cloud/CoupleCloud.h"
#include "cloud/TextLimits.h"
#include "games/GameStore.h"
#include "notes/Outbox.h"
#include "notes/PartnerQuota.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

namespace {

void storeNote(const CloudEvent& event) {
    const CloudPayload& p = event.payload;
    // Stored at once, unless too many wait unopened; the store's clock
    // delivers it under the delivery rules. Kept under the sender's entry id:
    // read again after a crash that lost the record of it being seen, it is
    // not stored twice.
    Reminder note{.kind = Reminder::Kind::partner,
                  .text = TextLimits::cut(p.text.value_or(QString()), TextLimits::note),
                  .strokes = p.strokes,
                  .canvas = p.canvas,
                  .due = RunLoop::now()};
    if (event.entry) note.id = *event.entry;
    PartnerQuota::shared().keep(note);
}

}  // namespace

void registerNoteKinds(KindReceivers& receivers) {
    receivers[EventKind::note] = {.play = storeNote};
    receivers[EventKind::reply] = {.play = storeNote};
    receivers[EventKind::liked] = {.play = [](const CloudEvent& event) {
        const QString name = GameStore::partnerName();
        const std::optional<QString>& of = event.payload.of;
        // No "of" comes from an installation that can like only notes; one we
        // do not know is still something of ours.
        if (!of)
            GameStore::announce(T("❤️ %@ notunu sevdi", name));
        else if (*of == OutItem::kLikedPhoto)
            GameStore::announce(T("❤️ %@ fotoğrafını sevdi", name));
        else
            GameStore::announce(T("❤️ %@ paylaştığını sevdi", name));
    }};
}

namespace NoteKinds {

SendOutcome sendLiked(const QString& text, std::optional<QString> of) {
    return sendLiked(CoupleCloud::shared(), text, std::move(of));
}

SendOutcome sendLiked(CoupleCloud& cloud, const QString& text, std::optional<QString> of) {
    // Told as the send finds the client, before the history hands it on.
    const SendOutcome outcome = cloud.sendOutcome();
    if (outcome.reachesPartner()) {
        Outbox::shared().send(cloud,
                              OutItem{.kind = EventKind::liked, .text = text, .of = std::move(of)});
    }
    return outcome;
}

}  // namespace NoteKinds
