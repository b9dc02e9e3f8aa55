/*
 * Carries out what is chosen on one note's reading card and hands back the text to show. It works
 * on a copy of the note taken at construction; changes go to the shared store by id, so reminder_
 * does not show them. Likes and replies also go out through the cloud client, and stamps are
 * earned on the way. For a card nobody touches, leavesAfter gives the time and whenLeftAlone the
 * exit.
 */
#include "notes/ReadingActions.h"

#include "cloud/CoupleCloud.h"
#include "notes/NoteKinds.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/VoiceFiles.h"
#include "stage/Sfx.h"

#include <QFileInfo>

#include <algorithm>

ReadingActions::Links& ReadingActions::links() {
    return Services::get<Links>();
}

ReadingActions::ReadingActions(const Reminder& reminder)
    : ReadingActions(reminder, CoupleCloud::shared()) {}

ReadingActions::ReadingActions(const Reminder& reminder, CoupleCloud& cloud)
    : reminder_(reminder), cloud_(cloud) {}

void ReadingActions::opened() {
    StampBook& book = StampBook::shared();
    const QUuid id = reminder_.id;
    if (reminder_.kind == Reminder::Kind::partner) book.award("first_letter", id);
    if (reminder_.isLetter() && reminder_.strokes && !reminder_.strokes->isEmpty())
        book.award("handwriting", id);
    // Local hours 0 to 4 count: 04:59 does, 05:00 does not. One opening can earn several of these
    // stamps.
    if (reminder_.isLetter() && RunLoop::now().toLocalTime().time().hour() < 5)
        book.award("night_owl", id);
}

std::optional<QString> ReadingActions::like() {
    // liked_ lives in this object only, so a card built anew for the same note can be liked again.
    if (liked_) return std::nullopt;
    const SendOutcome outcome = NoteKinds::sendLiked(cloud_, reminder_.text);
    // Refused for want of a pair: nothing went, so the card may be liked later.
    if (!outcome.reachesPartner()) return outcome.toast(QString());
    liked_ = true;
    StampBook::shared().count("hearts");
    return outcome.toast(T("Sevdiğini ona bildirdin ❤️"));
}

std::optional<ReadingActions::Reply> ReadingActions::reply(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Without a pair the reply could reach nobody: it is neither kept on the
    // note nor recorded, and the writer keeps it.
    const SendOutcome outcome = cloud_.sendOutcome();
    // An empty answer already means a blank reply, so a refusal returns the trimmed text with sent
    // set to false.
    if (!outcome.reachesPartner()) return Reply{text, outcome.toast(QString()), false};
    ReminderStore::shared().update(reminder_.id, [text](Reminder& r) { r.reply = text; });
    Outbox::shared().send(cloud_, OutItem{.kind = EventKind::reply, .text = text});
    StampBook::shared().award("first_reply", reminder_.id);
    // The outcome was read before the send, so the toast tells how things stood at that moment.
    return Reply{text, outcome.toast(T("Cevabın ona gitti 💌")), true};
}

void ReadingActions::putAway() {
    ReminderStore::shared().update(reminder_.id, [](Reminder& r) {
        r.done = true;
        r.unread.reset();
    });
}

void ReadingActions::leftAlone(bool seenWhole) {
    const bool unread = reminder_.kind == Reminder::Kind::partner && !seenWhole;
    // A letter can end up both done and unread here. Being done, it no longer counts as unopened
    // in PartnerQuota.
    ReminderStore::shared().update(reminder_.id, [unread](Reminder& r) {
        r.done = true;
        if (unread)
            r.unread = true;
        else
            r.unread.reset();
    });
}

void ReadingActions::pinnedByHand() {
    // Asks the store, since the copy in reminder_ may be older than the flag. done is left
    // untouched.
    const auto stored = ReminderStore::shared().reminder(reminder_.id);
    if (stored && stored->unread)
        ReminderStore::shared().update(reminder_.id, [](Reminder& r) { r.unread.reset(); });
}

QString ReadingActions::throwAway() {
    putAway();
    return T("Bitti ✓");
}

void ReadingActions::check() {
    if (reminder_.listItemID && links().tickListItem) links().tickListItem(*reminder_.listItemID);
}

// The switch has no default, so a compiler can warn about a kind not listed; such a kind would be
// put away.
ReadingActions::Exit ReadingActions::whenLeftAlone() const {
    switch (reminder_.kind) {
        case Reminder::Kind::mine:
        case Reminder::Kind::calendar:
            return Exit::pin;
        case Reminder::Kind::partner:
        case Reminder::Kind::list:
        case Reminder::Kind::morning:
            break;
    }
    return Exit::putAway;
}

double ReadingActions::leavesAfter(double writing, int linesBelow) const {
    // Only the lines in the box are written; those below are read as they
    // scroll in, each at a reader's pace.
    const double below = std::min(std::max(linesBelow, 0) * kLineBelowSeconds, kLongestStay);
    // A partner's letter with 5 s of writing and 4 lines below stays 5 + 12 + 12 = 29 s, or 40 s
    // with a voice note. The cap covers only the lines below: 200 of them give 300 s, not 600, and
    // writing and the base come on top.
    double after = writing + (reminder_.kind == Reminder::Kind::list ? 6 : 12) + below;
    if (reminder_.audioFile) after = std::max(after, kVoiceMinimum);
    return after;
}

std::optional<QString> ReadingActions::voicePath() const {
    if (!reminder_.audioFile) return std::nullopt;
    const QString& name = *reminder_.audioFile;
    // A name with a folder in it fails the comparison: "a/b" has the file name "b". The two dot
    // names contain no slash and need their own test. Whether the file exists is not checked.
    if (name.isEmpty() || QFileInfo(name).fileName() != name || name == "." || name == "..")
        return std::nullopt;
    return VoiceFiles::folder() + "/" + name;
}

bool ReadingActions::playByItself() const {
    const auto path = voicePath();
    if (!path) return false;
    // Night quiet silences the program; the "Dinle" pill still plays it.
    if (Sfx::quietRule() && Sfx::quietRule()()) return false;
    if (!links().playVoice) return false;
    links().playVoice(*path);
    return true;
}

void ReadingActions::listen() const {
    if (const auto path = voicePath(); path && links().toggleVoice) links().toggleVoice(*path);
}
