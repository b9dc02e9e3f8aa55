#include "notes/ListItem.h"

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

std::optional<ListItem> ListItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto added = Json::toDate(o.value("added"));
    if (!value.isObject() || !id || !o.value("text").isString() || !o.value("byPartner").isBool() ||
        !o.value("done").isBool() || !added) {
        return std::nullopt;
    }
    return ListItem{.id = *id,
                    .text = o.value("text").toString(),
                    .byPartner = o.value("byPartner").toBool(),
                    .done = o.value("done").toBool(),
                    .added = *added};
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
        if (!item) return std::nullopt;
        items.append(*item);
    }
    return items;
}
