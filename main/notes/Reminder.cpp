/*
 * Turns reminders into JSON and back, and works out the text shown for a voice note. Reading runs
 * through one template, used both for a parsed JSON object and for a flat record read directly
 * from its text, so the two paths accept and reject by the same rules. Required members are
 * checked first; optional ones then go through a reader that gathers failures in one flag. Dates
 * are stored as seconds, and the number read is kept beside the date so an unchanged date is
 * written back exactly.
 */
#include "notes/Reminder.h"

#include "platform/JsonFields.h"
#include "platform/Lang.h"
#include "platform/VoiceFiles.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <utility>

namespace {

// Optional members: missing or null is none; any other type fails the record.
template <typename Object>
struct OptionalReader {
    const Object& o;
    // Goes from true to false in fail() and never back. A wrongly typed field returns the same
    // empty optional as an absent one, so this flag alone tells them apart and must be checked
    // once the fields are read.
    bool ok = true;

    // The field's type, or none when it is missing or null.
    std::optional<Json::Type> present(const char* key) const {
        const Json::Type type = o.type(QLatin1StringView(key));
        if (type == Json::Type::undefined || type == Json::Type::null) return std::nullopt;
        return type;
    }
    std::optional<QString> text(const char* key) {
        const auto type = present(key);
        if (!type) return std::nullopt;
        if (*type != Json::Type::string) return fail<QString>();
        return o.string(QLatin1StringView(key));
    }
    std::optional<bool> flag(const char* key) {
        const auto type = present(key);
        if (!type) return std::nullopt;
        if (*type != Json::Type::boolean) return fail<bool>();
        return o.boolean(QLatin1StringView(key));
    }
    std::optional<double> number(const char* key) {
        const auto type = present(key);
        if (!type) return std::nullopt;
        if (*type != Json::Type::number) return fail<double>();
        return o.number(QLatin1StringView(key));
    }
    std::optional<QDateTime> date(const char* key) {
        // A wrong type has already cleared `ok` inside number(), so an empty result needs no
        // second fail() here.
        auto seconds = number(key);
        if (!seconds) return std::nullopt;
        return Json::toDate(*seconds);
    }
    std::optional<QUuid> uuid(const char* key) {
        const auto type = present(key);
        if (!type) return std::nullopt;
        auto id = o.uuid(QLatin1StringView(key));
        // Fails both for a value that is not a string and for a string that yields no UUID.
        if (*type != Json::Type::string || !id) return fail<QUuid>();
        return id;
    }
    std::optional<QSizeF> size(const char* key) {
        if (!present(key)) return std::nullopt;
        QJsonValue v = o.value(QLatin1StringView(key));
        QJsonArray a = v.toArray();
        // toArray() gives an empty array for a value of another type, and the size is tested
        // before the elements are indexed. [320, 200] becomes width 320 and height 200; [320] or
        // [320, "200"] fails the record.
        if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) {
            return fail<QSizeF>();
        }
        return QSizeF(a[0].toDouble(), a[1].toDouble());
    }
    std::optional<QList<Stroke>> strokes(const char* key) {
        if (!present(key)) return std::nullopt;
        auto list = Stroke::listFromJson(o.value(QLatin1StringView(key)));
        if (!list) return fail<QList<Stroke>>();
        return list;
    }

    template <typename T>
    std::optional<T> fail() {
        ok = false;
        return std::nullopt;
    }
};

// The seconds read for a date still equal to it, else the date's own.
double storedSeconds(const QDateTime& date, std::optional<double> read) {
    // If 10.1234567 was read, the date cannot hold the last digits, yet converting that number
    // again gives the same date, so 10.1234567 is written. Once the date is edited the two differ
    // and the date's own seconds are used.
    return read && Json::toDate(*read) == date ? *read : Json::fromDate(date);
}

}  // namespace

// These strings are the stored form and must match the table in fromRaw(): a kind written here but
// absent there would make its record unreadable.
QString Reminder::rawValue(Kind kind) {
    switch (kind) {
        case Kind::mine:
            return "mine";
        case Kind::partner:
            return "partner";
        case Kind::calendar:
            return "calendar";
        case Kind::list:
            return "list";
        case Kind::morning:
            return "morning";
    }
    return {};
}

QString Reminder::shownText() const {
    if (!audioFile) return text;
    std::optional<double> seconds = audioSeconds;
    if (!seconds) {
        // Stored before lengths were kept: the label in the language of its
        // day, "🎙️ <voice note> · m:ss".
        static const QRegularExpression stored(
            QStringLiteral("^🎙️.* · (\\d+):(\\d\\d)\\x{2069}?$"));
        // Minutes may have several digits, seconds exactly two, and a closing directional isolate
        // may follow. A label ending in "1:05" gives 1 * 60 + 5 = 65 seconds; text that does not
        // match is shown as it stands.
        const QRegularExpressionMatch m = stored.match(text);
        if (!m.hasMatch()) return text;
        seconds = m.captured(1).toDouble() * 60 + m.captured(2).toDouble();
    }
    return T("🎙️ Sesli not · %@", VoiceFiles::label(*seconds));
}

std::optional<Reminder::Kind> Reminder::fromRaw(const QString& raw) {
    // Compared as Latin-1: read once per stored record.
    static constexpr std::pair<QLatin1StringView, Kind> kinds[] = {
        {QLatin1StringView("mine"), Kind::mine},
        {QLatin1StringView("partner"), Kind::partner},
        {QLatin1StringView("calendar"), Kind::calendar},
        {QLatin1StringView("list"), Kind::list},
        {QLatin1StringView("morning"), Kind::morning},
    };
    for (const auto& [name, kind] : kinds) {
        // The match is exact and case-sensitive, so "Mine" gives none.
        if (raw == name) return kind;
    }
    return std::nullopt;
}

QJsonObject Reminder::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)},
                  {"kind", rawValue(kind)},
                  {"text", text},
                  {"due", storedSeconds(due, readSeconds.due)},
                  {"delivered", delivered},
                  {"done", done}};
    // Each test from here on asks whether a value is present, not what it holds: `sealed` set to
    // false is still written, and stays distinct from an absent one.
    if (strokes) o["strokes"] = Stroke::toJson(*strokes);
    if (canvas) o["canvas"] = QJsonArray{canvas->width(), canvas->height()};
    if (expires) o["expires"] = storedSeconds(*expires, readSeconds.expires);
    if (repeatEvery) o["repeatEvery"] = *repeatEvery;
    if (repeatDaily) o["repeatDaily"] = *repeatDaily;
    if (seriesID) o["seriesID"] = Json::uuidText(*seriesID);
    if (sealed) o["sealed"] = *sealed;
    if (stamp) o["stamp"] = *stamp;
    if (reply) o["reply"] = *reply;
    if (listItemID) o["listItemID"] = Json::uuidText(*listItemID);
    if (audioFile) o["audioFile"] = *audioFile;
    if (audioSeconds) o["audioSeconds"] = *audioSeconds;
    if (unread) o["unread"] = *unread;
    return o;
}

namespace {

// The same rules for a parsed object and for one read where it stands.
template <typename Object>
std::optional<Reminder> read(const Object& o) {
    using Json::Type;
    auto id = o.uuid(QLatin1StringView("id"));
    // The type is checked before the value is fetched, so a wrongly typed member ends up as none
    // and is rejected below.
    auto kind = o.type(QLatin1StringView("kind")) == Type::string
                    ? Reminder::fromRaw(o.string(QLatin1StringView("kind")))
                    : std::nullopt;
    auto due = o.type(QLatin1StringView("due")) == Type::number
                   ? std::optional(Json::toDate(o.number(QLatin1StringView("due"))))
                   : std::nullopt;
    if (o.type(QLatin1StringView("id")) != Type::string || !id || !kind ||
        o.type(QLatin1StringView("text")) != Type::string || !due ||
        o.type(QLatin1StringView("delivered")) != Type::boolean ||
        o.type(QLatin1StringView("done")) != Type::boolean) {
        return std::nullopt;
    }

    OptionalReader<Object> read{o};
    // The initialisers run in member order and any of them may clear `read.ok`, so the flag is
    // tested only after the whole reminder is built. `expires` is read twice, once as a date and
    // once as the raw seconds that toJson() may write back.
    Reminder r{
        .id = *id,
        .kind = *kind,
        .text = o.string(QLatin1StringView("text")),
        .strokes = read.strokes("strokes"),
        .canvas = read.size("canvas"),
        .due = *due,
        .delivered = o.boolean(QLatin1StringView("delivered")),
        .done = o.boolean(QLatin1StringView("done")),
        .expires = read.date("expires"),
        .repeatEvery = read.number("repeatEvery"),
        .repeatDaily = read.flag("repeatDaily"),
        .seriesID = read.uuid("seriesID"),
        .sealed = read.flag("sealed"),
        .stamp = read.text("stamp"),
        .reply = read.text("reply"),
        .listItemID = read.uuid("listItemID"),
        .audioFile = read.text("audioFile"),
        .audioSeconds = read.number("audioSeconds"),
        .unread = read.flag("unread"),
        .readSeconds = {.due = o.number(QLatin1StringView("due")),
                        .expires = read.number("expires")},
    };
    if (!read.ok) return std::nullopt;
    return r;
}

}  // namespace

std::optional<Reminder> Reminder::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    // The temporary wrapper lives until read() returns, which covers the reference the optional
    // reader keeps to it.
    return read(Json::ObjectFields(value.toObject()));
}

std::optional<Reminder> Reminder::fromText(const QByteArray& text) {
    // A record that reads as flat is decided here, even when read() rejects it; the full parse is
    // only for text FlatObject does not take.
    if (const auto flat = Json::FlatObject::read(text)) return read(*flat);
    const auto json = Json::parse(text);
    return json ? fromJson(*json) : std::nullopt;
}

QJsonArray Reminder::toJson(const QList<Reminder>& reminders) {
    QJsonArray array;
    for (const Reminder& r : reminders) array.append(r.toJson());
    return array;
}

std::optional<QList<Reminder>> Reminder::listFromJson(const QJsonValue& value) {
    // An empty array gives an empty list, which callers can tell from the none returned for a
    // value that is no array.
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<Reminder> reminders;
    reminders.reserve(array.size());
    for (const QJsonValue& v : array) {
        auto r = fromJson(v);
        if (!r) return std::nullopt;
        reminders.append(std::move(*r));
    }
    return reminders;
}
