/*
 * Turns one item of the sent history into its title line, its cloud payload and its stored JSON,
 * and reads the JSON back. What is stored and what travels differ: toJson writes each field that
 * is set, while payload takes only the fields its kind needs and cuts the text. Reading is all or
 * nothing for an item: a bad required field or an optional of the wrong type refuses it, and
 * Outbox then leaves it out.
 */
#include "notes/OutItem.h"

#include "cloud/TextLimits.h"
#include "platform/Lang.h"

#include <cmath>

namespace {
// Drops the fraction towards zero: 12.9 gives 12 and -3.7 gives -3. Infinity, NaN and anything
// from 1e15 up in size give 0, since casting a double beyond the range of qint64 is undefined.
qint64 wholeMinutes(double minutes) {
    const double whole = std::trunc(minutes);
    return std::isfinite(whole) && std::abs(whole) < 1e15 ? qint64(whole) : 0;
}
// A missing key and an explicit null count the same, so either leaves the optional field empty.
bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}
// The recorded kind stored under `raw`; none for a name the table does not
// record (damaged, or a kind from a newer build).
std::optional<EventKind> recordedKind(const QString& raw) {
    for (const EventKindInfo& r : EventKinds::all()) {
        // A kind without a history name holds an empty optional here, which equals no string, so
        // not even the empty name toJson writes for such a kind finds it.
        if (r.history == raw) return r.kind;
    }
    return std::nullopt;
}
}  // namespace

QString OutItem::title() const {
    using Kind = EventKind;
    // A kind without a line of its own gets an empty title.
    switch (kind) {
        case Kind::heart:
            return T("❤️ Kalp gönderdin");
        case Kind::note:
            return T("💌 Not gönderdin");
        case Kind::onMyWay:
            // Whole minutes, the fraction dropped (a stored absurdity shows 0).
            return T("🏠 Yoldayım dedin · %@ dk", wholeMinutes(minutes.value_or(0)));
        case Kind::clip:
            return T("✈️ Panondakini paylaştın");
        case Kind::reply:
            return T("✍️ Notuna cevap yazdın");
        case Kind::liked:
            // An item with no `of`, or with an unknown one, reads as a liked note.
            return of == kLikedPhoto ? T("❤️ Fotoğrafını sevdin")
                                     : T("❤️ Notunu sevdin");
        case Kind::missYou:
            return T("🥺 Özledim dedin");
        case Kind::goodnight:
            return T("🌙 İyi geceler dedin");
        case Kind::knock:
            return T("✊ Camına vurdun");
        case Kind::peek:
            return T("👀 Alttan baktın");
        case Kind::window:
            return T("🪟 Penceresinde oturdun");
        case Kind::notch:
            return T("👋 Notch'tan sarktın");
        case Kind::surprise:
            return T("🎁 Sürpriz gönderdin");
        default:
            return {};
    }
}

bool OutItem::canReact() const {
    using Kind = EventKind;
    // Outbox::waiting counts by this list, so a kind added here counts as waiting until it has a
    // reaction.
    switch (kind) {
        case Kind::note:
        case Kind::onMyWay:
        case Kind::clip:
        case Kind::reply:
        case Kind::knock:
        case Kind::surprise:
            return true;
        default:
            return false;
    }
}

std::optional<CloudPayload> OutItem::payload() const {
    if (EventKinds::info(kind).sent != EventKindInfo::Sent::history) return std::nullopt;
    CloudPayload p;
    // The partner keeps no longer text of a letter, a clip or a knock.
    if (text) p.text = TextLimits::cut(*text, TextLimits::note);
    // Minutes, strokes or `of` set on an item of another kind stay behind; the text goes along
    // with whichever kind has one. The cut above touches only the payload, so the history keeps
    // the full text.
    switch (kind) {
        case EventKind::onMyWay:
            p.minutes = minutes;
            break;
        case EventKind::note:
            p.strokes = strokes;
            p.canvas = canvas;
            break;
        case EventKind::liked:
            p.of = of;
            break;
        default:
            break;
    }
    return p;
}

QJsonObject OutItem::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)},
                  {"date", Json::fromDate(date)},
                  {"kind", EventKinds::info(kind).history.value_or(QString())}};
    if (text) o["text"] = *text;
    if (strokes) o["strokes"] = Stroke::toJson(*strokes);
    if (canvas) o["canvas"] = QJsonArray{canvas->width(), canvas->height()};
    if (minutes) o["minutes"] = *minutes;
    if (reaction) o["reaction"] = *reaction;
    if (of) o["of"] = *of;
    return o;
}

std::optional<OutItem> OutItem::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto date = Json::toDate(o.value("date"));
    auto kind = recordedKind(o.value("kind").toString());
    // toString() answers an empty string for a value that is not one, so the type of "kind" is
    // checked on its own.
    if (!id || !date || !o.value("kind").isString() || !kind) return std::nullopt;

    OutItem item{.id = *id, .date = *date, .kind = *kind};
    QJsonValue v = o.value("text");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        item.text = v.toString();
    }
    v = o.value("strokes");
    if (!isAbsent(v)) {
        // One list that does not parse refuses the whole item, rather than keeping a letter
        // without its drawing.
        item.strokes = Stroke::listFromJson(v);
        if (!item.strokes) return std::nullopt;
    }
    v = o.value("canvas");
    if (!isAbsent(v)) {
        QJsonArray a = v.toArray();
        // toArray() gives an empty array for any other type, so the size test refuses those as
        // well; [392, 282] passes.
        if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) return std::nullopt;
        item.canvas = QSizeF(a[0].toDouble(), a[1].toDouble());
    }
    v = o.value("minutes");
    if (!isAbsent(v)) {
        if (!v.isDouble()) return std::nullopt;
        item.minutes = v.toDouble();
    }
    v = o.value("reaction");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        item.reaction = v.toString();
    }
    v = o.value("of");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        item.of = v.toString();
    }
    return item;
}
