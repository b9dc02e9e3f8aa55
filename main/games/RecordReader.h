#pragma once

#include "cloud/GameLine.h"
#include "games/Side.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Reads the members of one record of the games state. A required member that
// is missing or null, or any member of the wrong type (a number that is not a
// whole 64-bit integer where one is expected, a side other than "me" and
// "partner"), spoils the reader, and the document is then not taken in.
class RecordReader {
  public:
    explicit RecordReader(const QJsonValue& value);

    bool ok() const { return ok_; }

    qint64 integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    Side side(const QString& key);
    std::optional<Side> optionalSide(const QString& key);
    std::optional<QString> optionalText(const QString& key);
    // An array whose elements are sides or null.
    QList<std::optional<Side>> sides(const QString& key);
    QList<qint64> integers(const QString& key);
    std::optional<QList<qint64>> optionalIntegers(const QString& key);
    std::optional<QList<GameLine>> optionalLines(const QString& key);

    static QJsonValue sideJson(const std::optional<Side>& side);

  private:
    QJsonValue member(const QString& key, bool required);
    std::optional<Side> readSide(const QJsonValue& value);
    std::optional<QList<qint64>> readIntegers(const QJsonValue& value);

    QJsonObject o_;
    bool ok_;
};
