/*
 * Converts drawn lines to JSON and back, point order kept. Reading is all or nothing: one bad
 * point refuses its line, and one bad line refuses the list.
 */
#include "cloud/GameLine.h"

#include <QJsonObject>

QJsonValue GameLine::toJson() const {
    QJsonArray array;
    for (const QPointF& p : points) array.append(QJsonArray{p.x(), p.y()});
    return QJsonObject{{"points", array}};
}

std::optional<GameLine> GameLine::fromJson(const QJsonValue& value) {
    QJsonValue points = value.toObject().value("points");
    if (!value.isObject() || !points.isArray()) return std::nullopt;
    GameLine line;
    for (const QJsonValue& v : points.toArray()) {
        QJsonArray pair = v.toArray();
        // [3, 4] is a point; [3], [3, "4"] and [1, 2, 3] are not. An empty points array passes and
        // gives a line without points.
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
        line.points.append(QPointF(pair[0].toDouble(), pair[1].toDouble()));
    }
    return line;
}

QJsonArray GameLine::toJson(const QList<GameLine>& lines) {
    QJsonArray array;
    for (const GameLine& l : lines) array.append(l.toJson());
    return array;
}

// An empty array gives an empty list, which is not the same answer as none.
std::optional<QList<GameLine>> GameLine::listFromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<GameLine> lines;
    for (const QJsonValue& v : value.toArray()) {
        auto line = fromJson(v);
        if (!line) return std::nullopt;
        lines.append(*line);
    }
    return lines;
}
