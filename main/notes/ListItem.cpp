/*
 * Turns shared-list entries into JSON and back, and flips whose entry it is between the two
 * partners' views. Each way in ends at one template, so a parsed object and a flat one face the
 * same checks. Reading gives a whole entry or nothing.
 */
#include "notes/ListItem.h"

// Swapping twice gives the entry back, so ListSync can use this one step both for sending and for
// receiving.
ListItem ListItem::swapped() const {
    ListItem copy = *this;
    copy.byPartner = !byPartner;
    return copy;
}

QJsonObject ListItem::toJson() const {
    return {{"id", Json::uuidText(id)},
            {"text", text},
            {"byPartner", byPartner},
            {"done", done},
            {"added", Json::fromDate(added)}};
}

namespace {

template <typename Object>
std::optional<ListItem> read(const Object& o) {
    using Json::Type;
    auto id = o.uuid(QLatin1StringView("id"));
    const bool dated = o.type(QLatin1StringView("added")) == Type::number;
    // Types are checked before values are read, so "done": 1 refuses the entry instead of passing
    // as a boolean.
    if (!id || o.type(QLatin1StringView("text")) != Type::string ||
        o.type(QLatin1StringView("byPartner")) != Type::boolean ||
        o.type(QLatin1StringView("done")) != Type::boolean || !dated) {
        return std::nullopt;
    }
    return ListItem{.id = *id,
                    .text = o.string(QLatin1StringView("text")),
                    .byPartner = o.boolean(QLatin1StringView("byPartner")),
                    .done = o.boolean(QLatin1StringView("done")),
                    .added = Json::toDate(o.number(QLatin1StringView("added")))};
}

}  // namespace

std::optional<ListItem> ListItem::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    return read(Json::ObjectFields(value.toObject()));
}

std::optional<ListItem> ListItem::fromFields(const Json::ObjectFields& o) {
    return read(o);
}

std::optional<ListItem> ListItem::fromFields(const Json::FlatObject& o) {
    return read(o);
}

QJsonArray ListItem::toJson(const QList<ListItem>& items) {
    QJsonArray array;
    for (const ListItem& item : items) array.append(item.toJson());
    return array;
}

std::optional<QList<ListItem>> ListItem::listFromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<ListItem> items;
    for (const QJsonValue& v : value.toArray()) {
        auto item = fromJson(v);
        // One bad element refuses the whole list, so a partial list is never taken for a complete
        // one; an empty array still gives an empty list.
        if (!item) return std::nullopt;
        items.append(*item);
    }
    return items;
}
