/*
 * Turns strokes into JSON and back. Writing cannot fail; reading is all or nothing, as
 * listFromJson passes its elements to fromJson, which uses pointsFromJson, and one malformed
 * number, pair or stroke makes the whole result nullopt. A caller therefore never gets a partly
 * read drawing.
 */
#include "cloud/Stroke.h"

#include <QJsonObject>

namespace {

QJsonArray pointsJson(const QList<QPointF>& points) {
    QJsonArray array;
    for (const QPointF& p : points) array.append(QJsonArray{p.x(), p.y()});
    return array;
}

std::optional<QList<QPointF>> pointsFromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<QPointF> points;
    for (const QJsonValue& v : value.toArray()) {
        QJsonArray pair = v.toArray();
        // toArray() gives an empty array for a non-array, and the size test stands before the
        // indexing, so pair[0] and pair[1] exist when read. [3, 4] passes; [3], [3, 4, 5] and [3,
        // "4"] do not.
        if (!v.isArray() || pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) {
            return std::nullopt;
        }
        points.append(QPointF(pair[0].toDouble(), pair[1].toDouble()));
    }
    return points;
}

}  // namespace

QJsonValue Stroke::toJson() const {
    QJsonArray timesJson;
    for (double t : times) timesJson.append(t);
    return QJsonObject{{"points", pointsJson(points)}, {"times", timesJson}};
}

std::optional<Stroke> Stroke::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    QJsonObject o = value.toObject();
    auto points = pointsFromJson(o.value("points"));
    // A missing key reads as an undefined value, which is not an array, so it fails here like a
    // wrong type. Empty arrays pass.
    if (!points || !o.value("times").isArray()) return std::nullopt;
    Stroke stroke{*points, {}};
    for (const QJsonValue& t : o.value("times").toArray()) {
        if (!t.isDouble()) return std::nullopt;
        stroke.times.append(t.toDouble());
    }
    return stroke;
}

QJsonArray Stroke::toJson(const QList<Stroke>& strokes) {
    QJsonArray array;
    for (const Stroke& s : strokes) array.append(s.toJson());
    return array;
}

std::optional<QList<Stroke>> Stroke::listFromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<Stroke> strokes;
    for (const QJsonValue& v : value.toArray()) {
        auto stroke = fromJson(v);
        if (!stroke) return std::nullopt;
        strokes.append(*stroke);
    }
    return strokes;
}
