#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>
#include <QVarLengthArray>

#include <optional>

namespace Json {

// What a record's reader asks of one field, answered alike by a parsed
// object and by a flat one read where it stands, so that both give the same
// record or refuse the same text.
enum class Type : quint8 { undefined, null, boolean, number, string, other };

// A parsed object seen through those questions.
class ObjectFields {
  public:
    explicit ObjectFields(QJsonObject object) : o_(std::move(object)) {}
    Type type(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const { return o_.value(key).toBool(); }
    double number(QLatin1StringView key) const { return o_.value(key).toDouble(); }
    QString string(QLatin1StringView key) const { return o_.value(key).toString(); }
    // As Json::uuid: none unless the field is text naming an id.
    std::optional<QUuid> uuid(QLatin1StringView key) const;
    QJsonValue value(QLatin1StringView key) const { return o_.value(key); }

  private:
    QJsonObject o_;
};

// One object whose values are all strings, numbers, booleans or null, read
// in one pass over its text: a store's file holds thousands of them, and the
// general parser costs several times as much for each. It reads only what it
// is sure the general parser reads alike; for anything else (a nested value,
// a key given twice or written with escapes, a \u escape, a control
// character, a number it would round otherwise) read() answers none, and the
// caller hands the text to Json::parse, which decides.
class FlatObject {
  public:
    // The views point into `text`, which must outlive the object.
    static std::optional<FlatObject> read(QByteArrayView text);

    Type type(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const;
    double number(QLatin1StringView key) const;
    QString string(QLatin1StringView key) const;
    std::optional<QUuid> uuid(QLatin1StringView key) const;
    QJsonValue value(QLatin1StringView key) const;

  private:
    struct Field {
        QByteArrayView key;
        QByteArrayView raw;  // a string's bytes between its quotes
        Type type = Type::undefined;
        bool escaped = false;
        bool ascii = true;
        bool flag = false;
        double number = 0;
    };
    const Field* find(QLatin1StringView key) const;

    QVarLengthArray<Field, 24> fields_;
};

}  // namespace Json
