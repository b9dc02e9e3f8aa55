/*
 * Works out the application language and turns Turkish source texts into it, with placeholders
 * filled in. A text passes from code() to a table loaded on first use, then to the English table,
 * then to the source itself, and format() inserts the arguments. Tables, their folder and the
 * language override sit in one shared state behind one mutex. The mutex is not recursive, so the
 * functions that take it must let go before calling one another.
 */
#include "platform/Lang.h"

#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/PlainText.h"
#include "platform/Settings.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QMutex>

#include <cmath>

namespace {

QMutex& lock() {
    static QMutex mutex;
    return mutex;
}

struct TableState {
    QHash<QString, QHash<QString, QString>> tables;
    QString folder = ":/Strings";
    int loads = 0;
    std::optional<QStringList> preferred;
};

// Built on first use, which C++ makes safe between threads, but its members are not protected by
// that: hold lock() while touching them.
TableState& state() {
    static TableState s;
    return s;
}

// The file is read with the mutex held, so threads asking for the same language at once wait for a
// single load. The result is a copy that shares its data with the cache, so callers can search it
// after the lock is gone.
QHash<QString, QString> table(const QString& code) {
    QMutexLocker guard(&lock());
    auto& s = state();
    auto it = s.tables.constFind(code);
    if (it != s.tables.constEnd()) return *it;
    QHash<QString, QString> result;
    QFile file(s.folder + "/" + code + ".json");
    if (file.open(QIODevice::ReadOnly)) {
        s.loads++;
        auto json = Json::parse(file.readAll());
        if (json && json->isObject()) {
            const QJsonObject object = json->toObject();
            bool allStrings = true;
            for (auto i = object.begin(); i != object.end(); ++i) {
                if (!i.value().isString()) {
                    allStrings = false;
                    break;
                }
                result.insert(i.key(), i.value().toString());
            }
            // One value that is not text discards the whole table. Its language then falls back to
            // English rather than showing a partly loaded mix.
            if (!allStrings) result.clear();
        }
    }
    // A missing or unusable file is stored as an empty table, so it is not tried again until
    // setTableFolder() clears the cache.
    s.tables.insert(code, result);
    return result;
}

// The part after the bar sets apart entries that share a wording, so "Open|verb" shows as "Open".
// A key made up of bars alone has no pieces and is returned whole.
QString sourceText(const QString& key) {
    const QStringList pieces = key.split('|', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? key : pieces.first();
}

}  // namespace

namespace Lang {

const QList<Language>& supported() {
    static const QList<Language> list{
        {"en", "English"}, {"ja", "日本語"},   {"ko", "한국어"},
        {"de", "Deutsch"}, {"fr", "Français"}, {"zh-Hant", "繁體中文"},
        {"es", "Español"}, {"it", "Italiano"}, {"tr", "Türkçe"},
    };
    return list;
}

std::optional<QString> chosen() {
    auto stored = Settings::optionalString("appLanguage");
    if (!stored) return std::nullopt;
    for (const auto& lang : supported()) {
        if (lang.code == *stored) return stored;
    }
    return std::nullopt;
}

// The order of the user's preferences decides, not the order of supported(). With zh-CN, fr-CA, de
// the first is passed over and the second gives "fr", because a region after the code does not
// matter. When nothing matches the answer is "en".
QString deviceDefault(const QStringList& preferredLanguages) {
    for (const QString& preferred : preferredLanguages) {
        const QString lang = preferred.toLower();
        if (lang.startsWith("zh")) {
            if (lang.contains("hant") || lang.endsWith("-tw") || lang.endsWith("-hk") ||
                lang.endsWith("-mo")) {
                return "zh-Hant";
            }
            continue;  // Simplified Chinese has no table of its own
        }
        for (const auto& supportedLang : supported()) {
            if (supportedLang.code == "zh-Hant") continue;
            if (lang.startsWith(supportedLang.code)) return supportedLang.code;
        }
    }
    return "en";
}

QString deviceDefault() {
    QStringList preferred;
    {
        // The block ends the lock before the list is worked on. The override is copied inside it
        // because another thread may replace it.
        QMutexLocker guard(&lock());
        if (state().preferred)
            preferred = *state().preferred;
        else
            preferred = QLocale::system().uiLanguages();
    }
    // The system reports "_" on some setups; the rules work on "-".
    for (QString& p : preferred) p.replace('_', '-');
    return deviceDefault(preferred);
}

QString code() {
    // The argument of value_or is evaluated even when a choice is stored, so this takes lock() on
    // each call and must not be called with it held.
    return chosen().value_or(deviceDefault());
}

void setCode(const QString& newCode) {
    // Stored before the signal goes out, so that a receiver asking for code() already gets the new
    // choice.
    Settings::set("appLanguage", newCode);
    emit NotificationHub::shared().vendrixLanguageChanged();
}

QString localeIdentifier() {
    QString c = code();
    return c == "zh-Hant" ? "zh_Hant" : c;
}

QLocale locale() {
    QString c = code();
    if (c == "zh-Hant")
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    return QLocale(c);
}

QString translate(const QString& key) {
    const QString c = code();
    // The keys are the Turkish texts themselves, so Turkish needs no table and goes straight to
    // the source.
    if (c != "tr") {
        auto own = table(c);
        if (auto it = own.constFind(key); it != own.constEnd()) return *it;
        auto english = table("en");
        if (auto it = english.constFind(key); it != english.constEnd()) return *it;
    }
    return sourceText(key);
}

QString translateCount(const QString& key, qint64 count) {
    const QString c = code();
    static const QStringList oneApart{"en", "de", "es", "it"};
    // English, German, Spanish and Italian use the single form for 1, French for 0 and 1. The
    // other languages have no single form here, so they go to the plain text whatever the count.
    const bool one = oneApart.contains(c) ? count == 1 : c == "fr" && (count == 0 || count == 1);
    if (one) {
        auto own = table(c);
        if (auto it = own.constFind(key + "|1"); it != own.constEnd()) return *it;
    }
    return translate(key);
}

// Arguments are used up in order, one for each placeholder filled. "%%" and a placeholder left as
// written take none, so a pattern with too few arguments shows its remaining placeholders
// literally.
QString format(const QString& pattern, const QList<Arg>& args, const QLocale& locale) {
    // Like printf: "%.1f" of 1234.5 is "1234.5" (or "1234,5"), never "1,234.5".
    QLocale numbers = locale;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // %[0][width][.precision][l|ll]conversion
        QChar pad = ' ';
        if (pattern[j] == '0') {
            pad = '0';
            ++j;
        }
        int width = 0;
        while (j < pattern.size() && pattern[j].isDigit())
            width = width * 10 + pattern[j++].digitValue();
        int precision = -1;
        if (j < pattern.size() && pattern[j] == '.') {
            precision = 0;
            ++j;
            while (j < pattern.size() && pattern[j].isDigit())
                precision = precision * 10 + pattern[j++].digitValue();
        }
        while (j < pattern.size() && pattern[j] == 'l') ++j;
        if (j >= pattern.size() || !QStringLiteral("@disuf").contains(pattern[j]) ||
            next >= args.size()) {
            out += c;  // not a placeholder we can fill: keep it as written
            continue;
        }
        const QChar conv = pattern[j];
        const Arg& arg = args[next++];
        QString text;
        QString sign = "-";
        if (const auto* s = std::get_if<QString>(&arg)) {
            // Names and notes come from the partner: they stay an island in our sentence.
            text = PlainText::isolated(*s);
        } else if (conv == 'f') {
            // A whole number is accepted for "%f" too: 3 with "%.1f" gives "3.0", with the decimal
            // sign of the locale.
            const double d = std::holds_alternative<double>(arg) ? std::get<double>(arg)
                                                                 : double(std::get<qint64>(arg));
            text = numbers.toString(d, 'f', precision < 0 ? 6 : precision);
            sign = numbers.negativeSign();
        } else if (const auto* i64 = std::get_if<qint64>(&arg)) {
            // Whole numbers are written with plain digits and "-", independent of the locale,
            // hence `sign` keeps its default here.
            text = QString::number(*i64);
        } else if (conv == '@') {
            text = numbers.toString(std::get<double>(arg), 'g', QLocale::FloatingPointShortest);
            sign = numbers.negativeSign();
        } else {
            text = QString::number(std::llround(std::get<double>(arg)));
        }
        // Text is not padded. For numbers the sign counts towards the width: "%05d" of -5 pads "5"
        // to 4 places and gives "-0005".
        if (!std::holds_alternative<QString>(arg) && text.size() < width) {
            // Zero padding goes after the sign, as printf does ("-05").
            if (pad == '0' && text.startsWith(sign))
                text = sign + text.mid(sign.size()).rightJustified(width - sign.size(), '0');
            else
                text = text.rightJustified(width, pad);
        }
        out += text;
        i = j;
    }
    return out;
}

// Clearing the tables makes the next lookup read from the new folder. The load count carries on,
// so compare differences.
void setTableFolder(const QString& folder) {
    QMutexLocker guard(&lock());
    state().folder = folder;
    state().tables.clear();
}

// Passing none brings back the languages the system reports.
void setPreferredLanguagesOverride(std::optional<QStringList> languages) {
    QMutexLocker guard(&lock());
    state().preferred = std::move(languages);
}

int tableLoadCount() {
    QMutexLocker guard(&lock());
    return state().loads;
}

}  // namespace Lang
