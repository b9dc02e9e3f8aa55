/*
 * Decides whether a partner's note enters the store: two tallies over that store split the partner
 * notes not yet done by whether they carry audio, and keep checks the matching one before adding.
 */
#include "notes/PartnerQuota.h"

#include "games/GameStore.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"

namespace {

bool unopened(const Reminder& r) {
    return r.kind == Reminder::Kind::partner && !r.done;
}

}  // namespace

PartnerQuota& PartnerQuota::shared() {
    return Services::get<PartnerQuota>();
}

PartnerQuota::PartnerQuota(ReminderStore& store)
    : store_(store),
      notes_(store, [](const Reminder& r) { return unopened(r) && !r.audioFile; }),
      voices_(store, [](const Reminder& r) { return unopened(r) && r.audioFile.has_value(); }) {}

bool PartnerQuota::roomForVoice() const {
    return voices_.count() < kMostUnopenedVoices;
}

bool PartnerQuota::keep(const Reminder& note) {
    if (note.audioFile ? !roomForVoice() : notes_.count() >= kMostUnopenedNotes) {
        tell(note.audioFile ? T("Dinlenmemiş çok sesli notun var; yenisi saklanmadı.")
                            : T("Okunmamış çok notun var; sevgilinin yeni notu saklanmadı."));
        return false;
    }
    store_.add(note);
    return true;
}

void PartnerQuota::tell(const QString& text) {
    const QDateTime now = RunLoop::now();
    // told_ moves only when a notice is shown, so refusals in between do not extend the silence:
    // after a notice at 0 s, those before 60 s are dropped and one at 60 s shows.
    if (told_ && told_->msecsTo(now) < qint64(kTellEverySeconds * 1000)) return;
    told_ = now;
    GameStore::announce(text);
}
