#include "moments/Surprise.h"

namespace {
bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}
}  // namespace

QJsonObject Surprise::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)}, {"date", Json::fromDate(date)}};
    if (text) o["text"] = *text;
    if (lines) o["lines"] = GameLine::toJson(*lines);
    if (photo) o["photo"] = QString::fromLatin1(photo->toBase64());
    return o;
}

std::optional<Surprise> Surprise::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto date = Json::toDate(o.value("date"));
    if (!value.isObject() || !id || !date) return std::nullopt;
    Surprise surprise{.id = *id, .date = *date};
    QJsonValue v = o.value("text");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        surprise.text = v.toString();
    }
    v = o.value("lines");
    if (!isAbsent(v)) {
        surprise.lines = GameLine::listFromJson(v);
        if (!surprise.lines) return std::nullopt;
    }
    v = o.value("photo");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        surprise.photo = *decoded;
    }
    return surprise;
}
