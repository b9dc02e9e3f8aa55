#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPointF>

#include <optional>

// One pen stroke of handwriting: its points in the drawing area's coordinates
// and, per point, the seconds since the drawing began.
struct Stroke {
    QList<QPointF> points{};
    QList<double> times{};

    bool operator==(const Stroke&) const = default;

    // {"points": [[x, y], ...], "times": [...]}; both keys are required.
    QJsonValue toJson() const;
    static std::optional<Stroke> fromJson(const QJsonValue& value);

    static QJsonArray toJson(const QList<Stroke>& strokes);
    // None when any element is not a stroke.
    static std::optional<QList<Stroke>> listFromJson(const QJsonValue& value);
};
