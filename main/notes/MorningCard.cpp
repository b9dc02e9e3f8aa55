/*
 * Composes the morning note and decides when to add it. A timer and one early wait both lead to
 * check(), which calls show() when the hour, the stored day key and the user's activity allow it.
 * show() stores the key, then puts the composed text into the reminder store, due at once.
 */
#include "notes/MorningCard.h"

#include "notes/ReminderStore.h"
#include "notes/SharedList.h"
#include "notes/TimeLabel.h"
#include "platform/IdleTime.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Each word capitalised in the language's own rules ("i" -> "İ" in Turkish).
QString capitalisedWords(const QString& text, const QLocale& locale) {
    QString result;
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two units; they are upper-cased together, as
        // half a pair means nothing.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, n);
        const bool letter = piece.at(0).isLetter() || piece.at(0).isHighSurrogate();
        result += letter && wordStart ? locale.toUpper(piece) : piece;
        // A combining mark does not end a word, so the letter after an accented one stays as it
        // is.
        wordStart = !letter && !piece.at(0).isMark();
        i += n;
    }
    return result;
}

// Weekday, day and month in the language's own order: its long date format
// without the year (and a word that only introduces the year, "de yyyy").
QString dayFormat(const QLocale& locale) {
    // Takes a quoted word or comma before the year along with it: "d 'de' MMMM 'de' yyyy" becomes
    // "d 'de' MMMM", and "dddd, MMMM d, yyyy" becomes "dddd, MMMM d".
    static const QRegularExpression year(R"((\s*'[^']*')?[,.]?\s*y+[年년]?\s*)");
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(year, " ");
    format = format.simplified();
    while (format.endsWith(',')) format.chop(1);
    return format;
}

}  // namespace

MorningCard& MorningCard::shared() {
    return Services::get<MorningCard>();
}

std::function<QList<MorningCard::Event>()>& MorningCard::todayEvents() {
    return Services::get<Hooks>().todayEvents;
}

MorningCard::MorningCard() : key_(Storage::key("morningShownDay")) {}

QString MorningCard::todayKey() {
    return RunLoop::now().toUTC().date().toString("yyyy-MM-dd");
}

void MorningCard::show() {
    // Stored here and not in check(), so a card shown by a direct call also holds back the timed
    // one while the key is the same.
    Settings::set(key_, todayKey());
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::morning, .text = compose(), .due = RunLoop::now()});
}

QString MorningCard::compose() const {
    const QDateTime now = RunLoop::now().toLocalTime();
    const QLocale locale = Lang::locale();
    const QString dateLine =
        capitalisedWords(locale.toString(now.date(), dayFormat(locale)), locale);

    QStringList lines;
    // Calling an empty std::function would throw, so the hook is tested first.
    if (todayEvents()) {
        const QList<Event> events = todayEvents()();
        for (const Event& e : events.mid(0, kMaxEvents)) {
            lines << TimeLabel::clock(e.start) + "  " + e.title;
        }
    }
    const bool hadEvents = !lines.isEmpty();

    QList<Reminder> due;
    for (const Reminder& r : ReminderStore::shared().items()) {
        // Only the local date is compared: a note whose time has already passed today is still
        // listed if undelivered.
        if (r.isLetter() && !r.delivered && !r.done && r.due.toLocalTime().date() == now.date()) {
            due << r;
        }
    }
    // Sorted before the cut below, so the two earliest are the ones kept.
    std::stable_sort(due.begin(), due.end(),
                     [](const Reminder& a, const Reminder& b) { return a.due < b.due; });
    for (const Reminder& r : due.mid(0, kMaxReminders)) {
        lines << "⏰ " + TimeLabel::clock(r.due) + "  " +
                     (r.text.isEmpty() ? T("El yazısı not") : r.text);
    }

    const qsizetype open = SharedList::shared().open().size();
    if (open > 0) {
        lines << TN("🛒 Listede %@ şey var", open, QString::number(open));
    } else if (!hadEvents && due.isEmpty()) {
        lines << T("Bugün sakin görünüyor, keyfine bak ☕");
    }
    // Three events, two notes and the list count make six lines; the cut to five then drops the
    // count. The date must stay first, as the card view takes the first line for its header.
    return (QStringList{dateLine} + lines.mid(0, kMaxLines)).join("\n");
}

void MorningCard::start() {
    std::weak_ptr<bool> alive = alive_;
    timer_ = std::make_unique<Timer>();
    timer_->start(kTickSeconds, [this, alive] {
        if (alive.lock()) check();
    });
    // This wait is not kept in a member, so it can fire after the card is gone; `alive` is tested
    // before `this` is used.
    wait(kFirstCheckSeconds, [this, alive] {
        if (alive.lock()) check();
    });
}

void MorningCard::check() {
    const int hour = RunLoop::now().toLocalTime().time().hour();
    if (hour < 6 || hour > 11) return;
    if (Settings::optionalString(key_) == todayKey()) return;
    const auto idle = IdleTime::current().seconds();
    // An unknown idle time counts as away. Nothing is stored on these early returns, so a later
    // tick tries again.
    if (!idle || *idle >= kActiveWithinSeconds) return;
    show();
}
