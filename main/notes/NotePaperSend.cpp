#include "notes/NotePaperSend.h"

#include "cloud/CoupleCloud.h"
#include "notes/Outbox.h"
#include "notes/SharedDrawer.h"
#include "platform/Lang.h"
#include "platform/OnDisk.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <optional>

NotePaperSend::NotePaperSend() : NotePaperSend(CoupleCloud::shared()) {}

NotePaperSend::NotePaperSend(CoupleCloud& cloud) : cloud_(cloud) {}

void NotePaperSend::send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas,
                         std::function<void(const Result&)> done) {
    // Said as the send finds the client, before the history hands it on.
    // Without a pair nothing would ever take the letter anywhere, so it
    // stays on the paper; while the backend is out of reach it waits.
    const SendOutcome outcome = cloud_.sendOutcome();
    if (!outcome.reachesPartner()) {
        done({false, SendOutcome::pairFirstText()});
        return;
    }
    SharedDrawer::shared().add(
        SharedItem{.sent = true,
                   .text = text.isEmpty() ? T("🖋️ El yazısı not") : text,
                   .date = RunLoop::now()});
    Outbox::shared().send(
        cloud_, OutItem{.kind = EventKind::note,
                        .text = text.isEmpty() ? std::nullopt : std::optional<QString>(text),
                        .strokes = strokes,
                        .canvas = canvas});
    // A queue the disk refused is not said to have sent it.
    const bool queued = cloud_.sendOutcome().value != SendOutcome::Case::unsaved;
    const QString toast = outcome.toast(T("Notun ona gitti 💌"));
    Settings::whenSaved(
        [done = std::move(done), queued, toast](bool saved) {
            done({true, queued && saved ? toast : SendOutcome::unsavedText()});
        },
        {SharedDrawer::shared().filePath()});
}
