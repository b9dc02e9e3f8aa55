#pragma once

#include "platform/Json.h"
#include "platform/JsonFields.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One shared-list entry; the same id on both computers.
struct ListItem {
    QUuid id = Json::newUuid();
    QString text{};
    bool byPartner = false;  // seen from this computer
    bool done = false;
    QDateTime added{};

    bool operator==(const ListItem&) const = default;

    // The same entry seen from the other partner's side.
    ListItem swapped() const;

    // All five keys are required.
    QJsonObject toJson() const;
    static std::optional<ListItem> fromJson(const QJsonValue& value);
    // The same rules over an object's fields, parsed or read where they stand.
    static std::optional<ListItem> fromFields(const Json::ObjectFields& o);
    static std::optional<ListItem> fromFields(const Json::FlatObject& o);
    static QJsonArray toJson(const QList<ListItem>& items);
    static std::optional<QList<ListItem>> listFromJson(const QJsonValue& value);
};
