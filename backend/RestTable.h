#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// What the REST layer knows of a table: its columns and their JSON types.
// Column names in SQL always come from here, never from the request.
struct RestColumn {
    enum class Type { Text, Integer, Boolean, Json, Timestamp };
    QString name;
    Type type;
    bool nullable = false;
};

struct RestTable {
    QString name;
    QList<RestColumn> columns;

    const RestColumn* column(const QString& name) const;
    QString allColumns() const;

    // The JSON form of one stored value of `column`.
    static QJsonValue toJson(const RestColumn& column, const QVariant& stored);
    // A JSON value as stored in `column`; none when its type does not fit.
    static std::optional<QVariant> fromJson(const RestColumn& column, const QJsonValue& value);
    // A filter's text as stored in `column`; none when it does not read.
    static std::optional<QVariant> fromFilterText(const RestColumn& column, const QString& text);
    // A text's length in Unicode characters, as the hosted database counts
    // it: an emoji is one, however many UTF-16 units it takes.
    static qsizetype characters(const QString& text);

    static const RestTable* find(const QString& name);
};
