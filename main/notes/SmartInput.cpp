/*
 * Sorts one line of Turkish text into an intent and carries it out. guess tries its rules in a
 * fixed order, from an explicit marker through questions and times down to single words, and falls
 * back to the partner note; preview and perform take whichever intent the caller settled on. A
 * reminder's time is parsed afresh by each of them against the current time, so the due time
 * counts from sending, not from typing. For notes and list entries the toast waits for the disk,
 * while the return value does not depend on it.
 */
#include "notes/SmartInput.h"

#include "cloud/CoupleCloud.h"
#include "cloud/SendOutcome.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/Portal.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "notes/TimeLabel.h"
#include "notes/TimeParser.h"
#include "platform/DataFile.h"
#include "platform/Lang.h"
#include "platform/OnDisk.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Sfx.h"
#include "stage/Toast.h"

#include <QLocale>
#include <QSet>
#include <QStringList>

namespace {

const QLocale& turkish() {
    static const QLocale locale("tr_TR");
    return locale;
}

// Matched against whole words, so "su" does not fire inside "susadım". Goods named by two words,
// such as "diş macunu", stand here as two entries, and either one is enough.
const QSet<QString>& groceries() {
    static const QSet<QString> words{
        "süt",      "ekmek",    "yumurta",  "peynir", "zeytin", "domates",  "salatalık", "biber",
        "patates",  "soğan",    "sarımsak", "elma",   "muz",    "portakal", "limon",     "su",
        "çay",      "kahve",    "şeker",    "tuz",    "un",     "pirinç",   "bulgur",    "makarna",
        "yağ",      "tereyağı", "yoğurt",   "ayran",  "tavuk",  "et",       "kıyma",     "balık",
        "meyve",    "sebze",    "salata",   "bira",   "şarap",  "çikolata", "cips",      "bisküvi",
        "deterjan", "sabun",    "şampuan",  "peçete", "havlu",  "mama",     "pil",       "ampul",
        "çöp",      "poşeti",   "tuvalet",  "kağıdı", "diş",    "macunu",   "bal",       "reçel",
        "kaşar",    "sucuk",    "lavaş"};
    return words;
}

const QSet<QString>& questionWords() {
    static const QSet<QString> words{"mi",     "mı",    "mu",    "mü",    "misin", "mısın",
                                     "musun",  "müsün", "miyiz", "mıyız", "ne",    "nasıl",
                                     "nerede", "neden", "niye",  "kaç",   "hangi"};
    return words;
}

// Looked for as substrings of the whole line, because "öbür gün" is two words and suffixed forms
// such as "cumaya" count too. The space in "her " keeps "herkes" from matching.
const QStringList& timeWords() {
    static const QStringList words{"bugün", "yarın",    "öbür gün", "ertesi gün", "pazartesi",
                                   "salı",  "çarşamba", "perşembe", "cuma",       "cumartesi",
                                   "pazar", "sonra",    "içinde",   "her "};
    return words;
}

const QSet<QString>& listVerbs() {
    static const QSet<QString> words{"bitti", "lazım", "al", "alınacak", "kalmadı", "almak"};
    return words;
}

// Words are maximal runs of letters (with their combining marks); everything
// else separates them.
QStringList words(const QString& text) {
    QStringList result;
    QString current;
    // Goes by whole code points, so a letter stored as a surrogate pair is not split. Digits and
    // apostrophes separate: "9'da süt" gives "da" and "süt".
    for (char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isMark(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) result.append(current);
    return result;
}

QString trimSpacesAndTabs(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// The note lands on the board as its flight to the slot ends.
constexpr double kPinDelay = 0.52;

bool hasDigit(const QString& text) {
    for (QChar c : text) {
        if (c.isDigit()) return true;
    }
    return false;
}

}  // namespace

Intent SmartInput::guess(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return Intent::partner;
    const QString lower = turkish().toLower(trimmed);
    if (lower.startsWith("liste:") || lower.startsWith("+")) return Intent::list;

    const QStringList lowerWords = words(lower);
    bool question = trimmed.endsWith("?");
    for (const QString& w : lowerWords) question = question || questionWords().contains(w);
    // A digit lets a question through to the time rule: "kaç gibi gelirsin" is a note at once,
    // while "9'da gelir misin?" is first tried as a time.
    if (question && !hasDigit(lower)) return Intent::partner;

    // A parsed time alone does not make a reminder; a digit, a repeat interval or a time word has
    // to back it, and otherwise the word rules below decide.
    if (auto parsed = TimeParser::parse(trimmed, RunLoop::now())) {
        bool timeWord = false;
        for (const QString& w : timeWords()) timeWord = timeWord || lower.contains(w);
        if (hasDigit(lower) || parsed->repeatEvery || timeWord) return Intent::remind;
    }

    // Only lines of up to four words are looked up, so that a grocery name inside a longer
    // sentence does not turn it into a list entry: "dün aldığım süt çok güzeldi" has five words
    // and goes to the partner.
    if (lowerWords.size() > 4) return Intent::partner;
    for (const QString& w : lowerWords) {
        if (groceries().contains(w) || listVerbs().contains(w)) return Intent::list;
    }
    return Intent::partner;
}

QString SmartInput::preview(const QString& text, Intent intent) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return "Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir";
    }
    switch (intent) {
        case Intent::partner:
            return "💌 Ona not olarak gider";
        case Intent::list:
            return "🛒 Ortak listeye eklenir (ona da görünür)";
        case Intent::mine:
            return "📌 Panona iğnelenir";
        case Intent::remind:
            break;
    }
    // Only remind gets here. The hour promised when no time is found has to match the 3600 seconds
    // that perform adds.
    auto parsed = TimeParser::parse(trimmed, RunLoop::now());
    if (!parsed) return "⏰ Zaman yazmadın: 1 saat sonra hatırlatırım";
    const bool repeats = parsed->repeatEvery || parsed->repeatDaily;
    QString line = QString(repeats ? "🔁 " : "⏰ ") +
                   TimeLabel::repeatText(parsed->repeatEvery, parsed->repeatDaily, parsed->date);
    if (!parsed->remainder.isEmpty()) line += " · “" + parsed->remainder + "”";
    return line;
}

bool SmartInput::perform(const QString& text, Intent intent, QPointF from) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    const Screen primary = Geo::primary();
    const QDateTime now = RunLoop::now();

    switch (intent) {
        case Intent::partner: {
            // Without any pair the note could never reach anyone: it is not
            // kept as sent. While the backend is out of reach it waits.
            const SendOutcome outcome = CoupleCloud::shared().sendOutcome();
            if (!outcome.reachesPartner()) {
                Toast::show(SendOutcome::pairFirstText(), from, primary);
                return false;
            }
            SharedDrawer::shared().add(SharedItem{.sent = true, .text = trimmed, .date = now});
            Outbox::shared().send(CoupleCloud::shared(),
                                  OutItem{.kind = EventKind::note, .text = trimmed});
            // Said once the drawer and the history are on the disk.
            const bool queued =
                CoupleCloud::shared().sendOutcome().value != SendOutcome::Case::unsaved;
            // queued reads the outcome again because send has run since the first reading: if it
            // is unsaved by now, the closing message says so even when the settings are saved. The
            // wording for success still comes from the outcome taken before the send.
            Settings::whenSaved(
                [outcome, queued, from, primary](bool saved) {
                    Portal::send(HandoffSession::card("envelope.fill", 54), from,
                                 Screens::qtScreen(primary),
                                 queued && saved ? outcome.toast("Notun ona gitti 💌")
                                                 : SendOutcome::unsavedText());
                },
                {SharedDrawer::shared().filePath()});
            break;
        }
        case Intent::remind: {
            const auto parsed = TimeParser::parse(trimmed, now);
            // Without a remainder, because no time was found or nothing else was written, the
            // whole text becomes the reminder's text. Without a time it is due one hour from now.
            const bool hasRemainder = parsed && !parsed->remainder.isEmpty();
            Reminder reminder{.kind = Reminder::Kind::mine,
                              .text = hasRemainder ? parsed->remainder : trimmed,
                              .due = parsed ? parsed->date : now.addSecs(3600)};
            if (parsed) {
                reminder.repeatEvery = parsed->repeatEvery;
                if (parsed->repeatDaily) reminder.repeatDaily = true;
            }
            ReminderStore::shared().add(reminder);
            const QString when = TimeLabel::repeatText(parsed ? parsed->repeatEvery : std::nullopt,
                                                       parsed && parsed->repeatDaily, reminder.due);
            Toast::show("⏰ " + when + " için kuruldu", from, primary);
            break;
        }
        case Intent::list: {
            // Each marker once, in this order, so "liste: + süt" is "süt".
            QString entry = trimmed;
            // Each marker gets one try and the loop does not go back, so "+ liste: süt" leaves
            // "liste: süt".
            for (const char* prefix : {"liste:", "Liste:", "+"}) {
                if (!entry.startsWith(QLatin1String(prefix))) continue;
                entry = trimSpacesAndTabs(entry.mid(qsizetype(qstrlen(prefix))));
            }
            // A marker alone is no entry: nothing is added or sent.
            if (entry.isEmpty()) return true;
            SharedList::shared().add(entry, false);
            // Said once the list is on the disk.
            DataFile::whenWritten({SharedList::shared().filePath()}, [from, primary](bool saved) {
                if (!saved) {
                    Toast::show(SendOutcome::unsavedText(), from, primary);
                    return;
                }
                // Only a stored entry gets the sound. The outcome is read here, after the write,
                // so the toast tells the state of that moment.
                Sfx::play("Pop", 0.3f);
                Toast::show(
                    CoupleCloud::shared().sendOutcome().toast(
                        QString("🛒 Listeye eklendi, ona da gitti"), SendOutcome::keptText()),
                    from, primary);
            });
            break;
        }
        case Intent::mine: {
            // A note to self is stored as a reminder due now and already marked delivered.
            const Reminder reminder{
                .kind = Reminder::Kind::mine, .text = trimmed, .due = now, .delivered = true};
            ReminderStore::shared().add(reminder);
            Sfx::play("Pop", 0.3f);
            // The lambda keeps its own copy, as the local one is gone by the time the pin is made.
            wait(kPinDelay, [reminder] { PinBoard::shared().pin(reminder); });
            break;
        }
    }
    return true;
}
