#include "notes/Reminder.h"

#include "platform/Lang.h"
#include "platform/VoiceFiles.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// Optional members: missing or null is none; any other type fails the record.
struct OptionalReader {
    const QJsonObject& o;
    bool ok = true;

    std::optional<QString> text(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        if (!v.isString()) return fail<QString>();
        return v.toString();
    }
    std::optional<bool> flag(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        if (!v.isBool()) return fail<bool>();
        return v.toBool();
    }
    std::optional<double> number(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        if (!v.isDouble()) return fail<double>();
        return v.toDouble();
    }
    std::optional<QDateTime> date(const char* key) {
        auto seconds = number(key);
        if (!seconds) return std::nullopt;
        return Json::toDate(*seconds);
    }
    std::optional<QUuid> uuid(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        auto id = Json::uuid(v);
        if (!v.isString() || !id) return fail<QUuid>();
        return id;
    }
    std::optional<QSizeF> size(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) {
            return fail<QSizeF>();
        }
        return QSizeF(a[0].toDouble(), a[1].toDouble());
    }
    std::optional<QList<Stroke>> strokes(const char* key) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) return std::nullopt;
        auto list = Stroke::listFromJson(v);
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
    return read && Json::toDate(*read) == date ? *read : Json::fromDate(date);
}

}  // namespace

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
        const QRegularExpressionMatch m = stored.match(text);
        if (!m.hasMatch()) return text;
        seconds = m.captured(1).toDouble() * 60 + m.captured(2).toDouble();
    }
    return T("🎙️ Sesli not · %@", VoiceFiles::label(*seconds));
}

std::optional<Reminder::Kind> Reminder::fromRaw(const QString& raw) {
    for (Kind k : {Kind::mine, Kind::partner, Kind::calendar, Kind::list, Kind::morning}) {
        if (rawValue(k) == raw) return k;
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

std::optional<Reminder> Reminder::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();

    auto id = Json::uuid(o.value("id"));
    auto kind = fromRaw(o.value("kind").toString());
    auto due = Json::toDate(o.value("due"));
    if (!o.value("id").isString() || !id || !o.value("kind").isString() || !kind ||
        !o.value("text").isString() || !due || !o.value("delivered").isBool() ||
        !o.value("done").isBool()) {
        return std::nullopt;
    }

    OptionalReader read{o};
    Reminder r{
        .id = *id,
        .kind = *kind,
        .text = o.value("text").toString(),
        .strokes = read.strokes("strokes"),
        .canvas = read.size("canvas"),
        .due = *due,
        .delivered = o.value("delivered").toBool(),
        .done = o.value("done").toBool(),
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
        .readSeconds = {.due = o.value("due").toDouble(), .expires = read.number("expires")},
    };
    if (!read.ok) return std::nullopt;
    return r;
}

QJsonArray Reminder::toJson(const QList<Reminder>& reminders) {
    QJsonArray array;
    for (const Reminder& r : reminders) array.append(r.toJson());
    return array;
}

std::optional<QList<Reminder>> Reminder::listFromJson(const QJsonValue& value) {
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
