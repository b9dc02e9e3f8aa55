#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPointF>

#include <optional>

// One drawn line: its points.
struct GameLine {
    QList<QPointF> points{};

    bool operator==(const GameLine&) const = default;

    // {"points": [[x, y], ...]}; the key is required.
    QJsonValue toJson() const;
    static std::optional<GameLine> fromJson(const QJsonValue& value);

    static QJsonArray toJson(const QList<GameLine>& lines);
    // None when any element is not a line.
    static std::optional<QList<GameLine>> listFromJson(const QJsonValue& value);
};
