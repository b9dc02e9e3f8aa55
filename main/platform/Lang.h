#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The application language: one of nine, chosen in the settings or derived
// from the system's preferred languages, with JSON translation tables keyed by
// the Turkish source text. Callable from any thread.
namespace Lang {

struct Language {
    QString code;
    QString name;
};

// The nine languages in the language pickers' order.
const QList<Language>& supported();

// The stored choice ("appLanguage"), only when it is one of the nine codes.
std::optional<QString> chosen();
// The language derived from the system's preferred languages.
QString deviceDefault();
QString deviceDefault(const QStringList& preferredLanguages);
// `chosen()` when present, else `deviceDefault()`.
QString code();
// Stores any code under "appLanguage" and posts vendrixLanguageChanged.
void setCode(const QString& code);
QLocale locale();
QString localeIdentifier();

// The text in the application language: its table, then English, then the
// source up to its first "|".
QString translate(const QString& key);

// The text for a count: in a language that says one thing apart from many
// (French also for none), the table's "<key>|1" entry when it has one;
// otherwise `translate(key)`.
QString translateCount(const QString& key, qint64 count);

// A format argument: text or number.
using Arg = std::variant<QString, qint64, double>;
// Fills "%@", "%d", "%02d", "%.1f" and "%%" in one pass, so text inside an
// argument is never read as a placeholder; numbers in `locale`. A text
// argument is set in as PlainText::isolated.
QString format(const QString& pattern, const QList<Arg>& args, const QLocale& locale);

// Tests: where tables are read from (default the resources) and which
// preferred languages the system reports (default the real ones).
void setTableFolder(const QString& folder);
void setPreferredLanguagesOverride(std::optional<QStringList> languages);
// How many table files have been read since start (each at most once).
int tableLoadCount();

}  // namespace Lang

namespace detail {
inline Lang::Arg tArg(const QString& s) {
    return s;
}
inline Lang::Arg tArg(const char* s) {
    return QString::fromUtf8(s);
}
inline Lang::Arg tArg(double d) {
    return d;
}
inline Lang::Arg tArg(float d) {
    return double(d);
}
template <typename I>
requires std::is_integral_v<I> Lang::Arg tArg(I i) {
    return qint64(i);
}
}  // namespace detail

// Translates a Turkish source text; with arguments, fills its placeholders.
inline QString T(const QString& text) {
    return Lang::translate(text);
}
template <typename... Args>
QString T(const QString& text, const Args&... args) {
    return Lang::format(Lang::translate(text), {detail::tArg(args)...}, Lang::locale());
}

// T for a text about `count` things; the arguments fill its placeholders.
template <typename... Args>
QString TN(const QString& text, qint64 count, const Args&... args) {
    return Lang::format(Lang::translateCount(text, count), {detail::tArg(args)...}, Lang::locale());
}
