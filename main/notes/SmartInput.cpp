#include "notes/SmartInput.h"

#include "notes/TimeLabel.h"
#include "notes/TimeParser.h"
#include "platform/RunLoop.h"
#include "platform/Lang.h"

#include <QLocale>
#include <QSet>
#include <QStringList>

namespace {

const QLocale& turkish() {
    static const QLocale locale("tr_TR");
    return locale;
}

const QSet<QString>& groceries() {
    static const QSet<QString> words{
        "süt",     "ekmek",    "yumurta",  "peynir",  "zeytin",   "domates", "salatalık",
        "biber",   "patates",  "soğan",    "sarımsak", "elma",    "muz",     "portakal",
        "limon",   "su",       "çay",      "kahve",   "şeker",    "tuz",     "un",
        "pirinç",  "bulgur",   "makarna",  "yağ",     "tereyağı", "yoğurt",  "ayran",
        "tavuk",   "et",       "kıyma",    "balık",   "meyve",    "sebze",   "salata",
        "bira",    "şarap",    "çikolata", "cips",    "bisküvi",  "deterjan", "sabun",
        "şampuan", "peçete",   "havlu",    "mama",    "pil",      "ampul",   "çöp",
        "poşeti",  "tuvalet",  "kağıdı",   "diş",     "macunu",   "bal",     "reçel",
        "kaşar",   "sucuk",    "lavaş"};
    return words;
}

const QSet<QString>& questionWords() {
    static const QSet<QString> words{"mi",    "mı",    "mu",  "mü",     "misin", "mısın",
                                     "musun", "müsün", "miyiz", "mıyız", "ne",   "nasıl",
                                     "nerede", "neden", "niye", "kaç",   "hangi"};
    return words;
}

const QStringList& timeWords() {
    static const QStringList words{"bugün", "yarın", "öbür gün", "ertesi gün", "pazartesi",
                                   "salı",  "çarşamba", "perşembe", "cuma", "cumartesi",
                                   "pazar", "sonra", "içinde", "her "};
    return words;
}

const QSet<QString>& listVerbs() {
    static const QSet<QString> words{"bitti", "lazım", "al", "alınacak", "kalmadı", "almak"};
    return words;
}

// Words are maximal runs of letters; everything else separates them.
QStringList words(const QString& text) {
    QStringList result;
    QString current;
    for (QChar c : text) {
        if (c.isLetter() || c.isMark()) {
            current += c;
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) result.append(current);
    return result;
}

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
    if (question && !hasDigit(lower)) return Intent::partner;

    if (auto parsed = TimeParser::parse(trimmed, RunLoop::now())) {
        bool timeWord = false;
        for (const QString& w : timeWords()) timeWord = timeWord || lower.contains(w);
        if (hasDigit(lower) || parsed->repeatEvery || timeWord) return Intent::remind;
    }

    if (lowerWords.size() > 4) return Intent::partner;
    for (const QString& w : lowerWords) {
        if (groceries().contains(w) || listVerbs().contains(w)) return Intent::list;
    }
    return Intent::partner;
}

QString SmartInput::preview(const QString& text, Intent intent) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return T("Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir");
    }
    switch (intent) {
        case Intent::partner: return T("💌 Ona not olarak gider");
        case Intent::list: return T("🛒 Ortak listeye eklenir (ona da görünür)");
        case Intent::mine: return T("📌 Panona iğnelenir");
        case Intent::remind: break;
    }
    auto parsed = TimeParser::parse(trimmed, RunLoop::now());
    if (!parsed) return T("⏰ Zaman yazmadın: 1 saat sonra hatırlatırım");
    const bool repeats = parsed->repeatEvery || parsed->repeatDaily;
    QString line = QString(repeats ? "🔁 " : "⏰ ") +
                   TimeLabel::repeatText(parsed->repeatEvery, parsed->repeatDaily, parsed->date);
    if (!parsed->remainder.isEmpty()) line += " · “" + parsed->remainder + "”";
    return line;
}
