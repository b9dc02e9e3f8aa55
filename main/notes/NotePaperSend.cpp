#include "notes/NotePaperSend.h"

#include "cloud/CoupleCloud.h"
#include "cloud/SharedDrawer.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <optional>

NotePaperSend::NotePaperSend() : NotePaperSend(CoupleCloud::shared()) {}

NotePaperSend::NotePaperSend(CoupleCloud& cloud) : cloud_(cloud) {}

NotePaperSend::Result NotePaperSend::send(const QString& text, const QList<Stroke>& strokes,
                                          QSizeF canvas) {
    // Said as the send finds the client, before the history hands it on.
    // Without a pair nothing would ever take the letter anywhere, so it
    // stays on the paper; while the backend is out of reach it waits.
    const SendOutcome outcome = cloud_.sendOutcome();
    if (!outcome.reachesPartner()) return {false, SendOutcome::pairFirstText()};
    SharedDrawer::shared().add(
        SharedItem{.sent = true,
                   .text = text.isEmpty() ? T("🖋️ El yazısı not") : text,
                   .date = RunLoop::now()});
    Outbox::shared().add(OutItem::Kind::note,
                         text.isEmpty() ? std::nullopt : std::optional<QString>(text), strokes,
                         canvas);
    // A queue the disk refused is not said to have sent it.
    if (cloud_.sendOutcome().value == SendOutcome::Case::unsaved) {
        return {true, SendOutcome::unsavedText()};
    }
    return {true, outcome.toast(T("Notun ona gitti 💌"))};
}
