#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Reads a Turkish time expression ("yarın 9'da", "her gün 8'de") in a text.
// Waiting for its own issue: recognises no expression yet.
class TimeParser {
public:
    struct Result {
        QDateTime date;
        QString remainder;  // the text without the time words
        std::optional<double> repeatEvery;  // seconds
        bool repeatDaily = false;
    };

    // None when the text holds no time expression.
    static std::optional<Result> parse(const QString& text, const QDateTime& now);
};
