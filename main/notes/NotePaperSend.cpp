#include "notes/NotePaperSend.h"

#include "notes/CloudForward.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"

#include <optional>

NotePaperSend::NotePaperSend() : NotePaperSend(CoupleCloud::shared()) {}

NotePaperSend::NotePaperSend(CoupleCloud& cloud) : cloud_(cloud) {}

QString NotePaperSend::send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas) {
    // Said as the send finds the client, before the history hands it on.
    // Without any pair the letter stays in the history here, and while the
    // backend is out of reach it waits: saying it went would be untrue.
    const QString toast = CloudForward::toast(cloud_, T("Notun ona gitti 💌"),
                                              T("Eşleşene kadar notun bu bilgisayarda kalır"));
    Outbox::shared().add(OutItem::Kind::note,
                         text.isEmpty() ? std::nullopt : std::optional<QString>(text), strokes,
                         canvas);
    // A queue the disk refused is not said to have sent it.
    if (cloud_.sendOutcome().value == SendOutcome::Case::unsaved) return SendOutcome::unsavedText();
    return toast;
}
