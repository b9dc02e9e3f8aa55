#include "notes/ReadingActions.h"

#include "cloud/StampBook.h"
#include "notes/CloudForward.h"
#include "notes/NoteKinds.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/VoiceFiles.h"
#include "stage/Sfx.h"

#include <QFileInfo>

#include <algorithm>

ReadingActions::Links& ReadingActions::links() {
    static Links l;
    return l;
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
    if (reminder_.isLetter() && RunLoop::now().toLocalTime().time().hour() < 5)
        book.award("night_owl", id);
}

std::optional<QString> ReadingActions::like() {
    if (liked_) return std::nullopt;
    liked_ = true;
    const QString told = NoteKinds::sendLiked(cloud_, reminder_.text)
                             .toast(T("Sevdiğini ona bildirdin ❤️"), SendOutcome::keptText());
    StampBook::shared().count("hearts");
    return told;
}

std::optional<ReadingActions::Reply> ReadingActions::reply(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    ReminderStore::shared().update(reminder_.id, [text](Reminder& r) { r.reply = text; });
    const QString told = CloudForward::toast(cloud_, T("Cevabın ona gitti 💌"));
    Outbox::shared().add(OutItem::Kind::reply, text);
    StampBook::shared().award("first_reply", reminder_.id);
    return Reply{text, told};
}

void ReadingActions::putAway() {
    ReminderStore::shared().update(reminder_.id, [](Reminder& r) {
        r.done = true;
        r.unread.reset();
    });
}

void ReadingActions::leftAlone(bool seenWhole) {
    const bool unread = reminder_.kind == Reminder::Kind::partner && !seenWhole;
    ReminderStore::shared().update(reminder_.id, [unread](Reminder& r) {
        r.done = true;
        if (unread)
            r.unread = true;
        else
            r.unread.reset();
    });
}

void ReadingActions::pinnedByHand() {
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
    double after = writing + (reminder_.kind == Reminder::Kind::list ? 6 : 12) + below;
    if (reminder_.audioFile) after = std::max(after, kVoiceMinimum);
    return after;
}

std::optional<QString> ReadingActions::voicePath() const {
    if (!reminder_.audioFile) return std::nullopt;
    const QString& name = *reminder_.audioFile;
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
