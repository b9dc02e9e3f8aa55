#pragma once

#include "cloud/Stroke.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

// One note, reminder or letter. Built with designated initialisers; every
// field the caller leaves out is empty, false or none, and `id` is new (the
// `{}` initialisers keep -Wextra quiet about fields left out).
struct Reminder {
    enum class Kind { mine, partner, calendar, list, morning };

    QUuid id = Json::newUuid();
    Kind kind = Kind::mine;
    QString text{};
    std::optional<QList<Stroke>> strokes{};
    std::optional<QSizeF> canvas{};
    QDateTime due{};
    bool delivered = false;
    bool done = false;
    std::optional<QDateTime> expires{};
    std::optional<double> repeatEvery{};  // seconds
    std::optional<bool> repeatDaily{};
    std::optional<QUuid> seriesID{};
    std::optional<bool> sealed{};
    std::optional<QString> stamp{};
    std::optional<QString> reply{};
    std::optional<QUuid> listItemID{};
    std::optional<QString> audioFile{};    // "<UUID>.m4a" in the voice folder
    std::optional<double> audioSeconds{};  // its length, for the label
    // A partner letter whose card left by itself before it was read: the
    // badges count it until its card is closed by hand.
    std::optional<bool> unread{};
    // The stored seconds of `due` and `expires` as read. QDateTime keeps only
    // milliseconds; a date saved unchanged is written back as it was read.
    // Not part of the value: two reminders with equal dates are equal.
    struct ReadSeconds {
        std::optional<double> due{}, expires{};
        bool operator==(const ReadSeconds&) const { return true; }
    } readSeconds{};

    bool operator==(const Reminder&) const = default;

    // Letters are what the inbox and the keepsake box list.
    bool isLetter() const { return kind == Kind::mine || kind == Kind::partner; }
    // An interval of zero or less is no interval: it would fire at every check.
    bool hasInterval() const { return repeatEvery.value_or(0) > 0; }
    bool repeats() const { return hasInterval() || repeatDaily.value_or(false); }
    // The text as shown: a voice note's label in the language of the moment,
    // from its length (for one stored without it, the length its stored label
    // ends with), else `text`.
    QString shownText() const;

    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRaw(const QString& raw);

    // Keys are the field names; absent optionals are left out.
    QJsonObject toJson() const;
    // None when a required key is missing, a value has the wrong type or the
    // kind is unknown; a null optional reads as absent.
    static std::optional<Reminder> fromJson(const QJsonValue& value);
    // One stored record's text, read as fromJson(Json::parse(text)) reads it
    // but in one pass where it can be: a file holds every letter ever received.
    static std::optional<Reminder> fromText(const QByteArray& text);

    static QJsonArray toJson(const QList<Reminder>& reminders);
    // One bad record makes the whole list unreadable.
    static std::optional<QList<Reminder>> listFromJson(const QJsonValue& value);
};
