/*
 * Converts a drawer entry to and from JSON and derives its link and its label. Reading is strict:
 * a missing required field or a wrongly typed one yields no item, and SharedDrawer then discards
 * the whole stored list.
 */
#include "notes/SharedItem.h"

#include "platform/Lang.h"

namespace {
bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}
}  // namespace

QJsonObject SharedItem::toJson() const {
    // Unset optional fields leave no key behind, which fromJson reads back as unset.
    QJsonObject o{{"id", Json::uuidText(id)}, {"sent", sent}, {"date", Json::fromDate(date)}};
    if (text) o["text"] = *text;
    if (fileName) o["fileName"] = *fileName;
    return o;
}

std::optional<SharedItem> SharedItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto date = Json::toDate(o.value("date"));
    // A non-object has already turned into an empty object above, so the lookups were harmless.
    // "sent" must be a real boolean: 1 or "true" is refused.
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
        // Without the abort option, invalid characters would be skipped and damaged data accepted
        // as a picture.
        auto decoded = QByteArray::fromBase64Encoding(image.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        item.image = *decoded;
    }
    return item;
}

std::optional<QUrl> SharedItem::link() const {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    // Strict parsing refuses spaces, so a sentence around an address is no link.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString SharedItem::preview() const {
    // The file name goes first because a file's `text` is its full path, which would otherwise
    // become the label.
    if (fileName) return QString::fromUtf8("📄 ") + *fileName;
    if (image) return T("🖼️ Fotoğraf");
    return text.value_or(QString());
}
