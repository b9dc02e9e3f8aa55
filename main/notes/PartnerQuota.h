#pragma once

#include "notes/Reminder.h"
#include "notes/ReminderTally.h"

#include <QDateTime>
#include <QString>

#include <optional>

class ReminderStore;

// What the partner can make this computer keep without the user: notes and
// voice notes waiting unopened are capped, so a partner's flood cannot fill
// the disk. Beyond a cap the new one is refused and the user is told; what
// is already kept is never dropped for it.
class PartnerQuota {
  public:
    static constexpr int kMostUnopenedNotes = 1000;
    static constexpr int kMostUnopenedVoices = 50;
    // One notice for a whole refused burst.
    static constexpr double kTellEverySeconds = 60;

    static PartnerQuota& shared();
    explicit PartnerQuota(ReminderStore& store);

    // Adds the partner's note (a voice note has its `audioFile`) unless as
    // many of its kind wait unopened already; then the user is told and
    // nothing is kept: false.
    bool keep(const Reminder& note);
    // Whether one more voice note may be kept now.
    bool roomForVoice() const;
    // Tells the user that something the partner sent was not kept, at most
    // once every kTellEverySeconds.
    void tell(const QString& text);

    int unopenedNotes() const { return notes_.count(); }
    int unopenedVoices() const { return voices_.count(); }

  private:
    ReminderStore& store_;
    ReminderTally notes_;
    ReminderTally voices_;
    std::optional<QDateTime> told_;
};
