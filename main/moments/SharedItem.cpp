/*
 * Converts a shared item to and from a JSON object. Writing leaves out unset optional fields;
 * reading takes a missing or null one as unset but rejects the whole item when a present one has
 * the wrong type.
 */
#include "moments/SharedItem.h"

namespace {
bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}
}  // namespace

QJsonObject SharedItem::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)}, {"sent", sent}, {"date", Json::fromDate(date)}};
    if (text) o["text"] = *text;
    if (image) o["image"] = QString::fromLatin1(image->toBase64());
    if (fileName) o["fileName"] = *fileName;
    return o;
}

std::optional<SharedItem> SharedItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto date = Json::toDate(o.value("date"));
    // For a non-object value toObject() gives an empty object, so the lookups above can run before
    // this check.
    if (!value.isObject() || !id || !o.value("sent").isBool() || !date) return std::nullopt;
    SharedItem item{.id = *id, .sent = o.value("sent").toBool(), .date = *date};
    for (auto [key, field] :
         {std::pair{"text", &item.text}, std::pair{"fileName", &item.fileName}}) {
        QJsonValue v = o.value(key);
        if (isAbsent(v)) continue;
        if (!v.isString()) return std::nullopt;
        *field = v.toString();
    }
    QJsonValue image = o.value("image");
    if (!isAbsent(image)) {
        if (!image.isString()) return std::nullopt;
        // Strict decoding: a character outside the Base64 alphabet rejects the item, where the
        // default mode would skip it and return altered bytes.
        auto decoded = QByteArray::fromBase64Encoding(image.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        item.image = *decoded;
    }
    return item;
}
