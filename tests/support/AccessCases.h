#pragma once

#include "support/TestEnv.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

// The table of access cases both backends answer alike
// (tests/support/access-cases.json): the local server over HTTP and the
// PostgreSQL migration in SQL.
namespace accesscases {

// Names of the world every case is written against.
inline const QStringList kUsers{"ada", "bora", "cem", "deniz", "ece"};
inline const QStringList kPairs{"ours", "theirs"};

inline QJsonObject load() {
    QFile file(TestEnv::sourceDir() + "/tests/support/access-cases.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// `ids` maps every name of the world to its id; "$name" in any text of
// `value` is replaced by it.
inline QJsonValue resolve(const QJsonValue& value, const QHash<QString, QString>& ids) {
    if (value.isString()) {
        QString text = value.toString();
        // Longest names first, so no name eats the start of another.
        QStringList names = ids.keys();
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& name : names) text.replace('$' + name, ids.value(name));
        return text;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(resolve(item, ids));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), resolve(it.value(), ids));
        return out;
    }
    return value;
}

// The names of the world's ids in `values`, sorted; an unknown id stays as it is.
inline QStringList names(const QStringList& values, const QHash<QString, QString>& ids) {
    QStringList out;
    for (const QString& value : values) out.append(ids.key(value, value));
    out.sort();
    return out;
}

inline QStringList sorted(const QJsonArray& names) {
    QStringList out;
    for (const QJsonValue& name : names) out.append(name.toString());
    out.sort();
    return out;
}

// The readers of a read case ("as" is one name or a list).
inline QStringList readers(const QJsonObject& read) {
    return read.value("as").isArray() ? sorted(read.value("as").toArray())
                                      : QStringList{read.value("as").toString()};
}

// Refused writes first, so the snapshot before and after them can be compared.
inline QList<QJsonObject> writes(const QJsonObject& cases, const QString& expect) {
    QList<QJsonObject> out;
    for (const QJsonValue& write : cases.value("writes").toArray()) {
        if (write.toObject().value("expect").toString() == expect) out.append(write.toObject());
    }
    return out;
}

// Each limit as two writes, its column set to emoji: as many as the limit
// (allowed) and one more (refused).
struct LimitWrite {
    QString name;
    QJsonObject write;
    bool allowed;
};
inline QList<LimitWrite> limitWrites(const QJsonObject& cases) {
    QList<LimitWrite> out;
    for (const QJsonValue& value : cases.value("limits").toArray()) {
        const QJsonObject limit = value.toObject();
        const int longest = limit.value("longest").toInt();
        for (const int length : {longest, longest + 1}) {
            QJsonObject row = limit.value("row").toObject();
            row.insert(limit.value("column").toString(), QString::fromUtf8("🎁").repeated(length));
            QJsonObject write = limit;
            write.insert("row", row);
            out.append({limit.value("name").toString() + " of " + QString::number(length), write,
                        length == longest});
        }
    }
    return out;
}

}  // namespace accesscases
