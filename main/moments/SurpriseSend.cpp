#include "moments/SurpriseSend.h"

#include "cloud/CoupleCloud.h"
#include "moments/CloudSurprise.h"
#include "moments/PartnerSketch.h"
#include "notes/Outbox.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "stage/SendGate.h"

namespace {

// How the history shows a surprise: its words, after a photo mark when it
// has a photo.
QString historyText(const Surprise& surprise) {
    const QString text = surprise.text.value_or(QString());
    if (!surprise.photo) return text;
    return text.isEmpty() ? T("📷 Fotoğraf") : T("📷 Fotoğraf") + " · " + text;
}

}  // namespace

SurpriseSend::SurpriseSend() : SurpriseSend(CoupleCloud::shared()) {}

SurpriseSend::SurpriseSend(CoupleCloud& cloud) : cloud_(cloud) {}

SurpriseSend::Result SurpriseSend::send(const Surprise& surprise) {
    // Without a pair the surprise has nowhere to go, and the cool-down is
    // not spent on it.
    if (const SendOutcome now = cloud_.sendOutcome(); !now.reachesPartner())
        return {false, now.toast(QString())};
    if (!SendGate::allow(EventKinds::coolDownKey(EventKind::surprise)))
        return {false, std::nullopt};
    const SendOutcome sent = CloudSurprise::sendSurprise(cloud_, surprise);
    // It went with its photo; the history only keeps it.
    Outbox::shared().record(
        OutItem{.kind = EventKind::surprise,
                .text = historyText(surprise),
                .strokes = PartnerSketch::strokes(surprise.lines.value_or(QList<GameLine>{})),
                .canvas = PartnerSketch::kCanvas});
    return {true, sent.toast(T("Sürprizin yolda 🎁"))};
}
