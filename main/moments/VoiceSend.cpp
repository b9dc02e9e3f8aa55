#include "moments/VoiceSend.h"

#include "cloud/CoupleCloud.h"
#include "notes/Outbox.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/VoiceFiles.h"
#include "stage/SendGate.h"

VoiceSend::VoiceSend() : VoiceSend(CoupleCloud::shared()) {}

VoiceSend::VoiceSend(CoupleCloud& cloud) : cloud_(cloud) {}

VoiceSend::Result VoiceSend::send(const QByteArray& audio, double seconds) {
    // Without a pair the take has nowhere to go, and the cool-down is not
    // spent on it.
    if (const SendOutcome now = cloud_.sendOutcome(); !now.reachesPartner())
        return {false, now.toast(QString())};
    if (!SendGate::allow(EventKinds::coolDownKey(EventKind::voice))) return {false, std::nullopt};
    const SendOutcome sent =
        cloud_.send(EventKind::voice, CloudPayload{.seconds = seconds}, std::nullopt, audio);
    // The note reaches the partner with its audio; the history only keeps it.
    Outbox::shared().record(OutItem{
        .kind = EventKind::note, .text = T("🎙️ Sesli not · %@", VoiceFiles::label(seconds))});
    return {true, sent.toast(T("Sesli notun gitti 🎙️"))};
}
