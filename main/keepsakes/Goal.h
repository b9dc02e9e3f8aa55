#pragma once

#include "games/Side.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A savings goal with its deposits.
struct Goal {
    // One deposit (negative: a withdrawal), with who made it.
    struct Entry {
        QUuid id = Json::newUuid();
        Side side = Side::me;
        double amount = 0;
        QDateTime date{};

        bool operator==(const Entry&) const = default;
    };

    QUuid id = Json::newUuid();
    QString emoji{};
    QString title{};
    double target = 0;
    QList<Entry> entries{};  // newest first
    QDateTime created{};

    bool operator==(const Goal&) const = default;

    // The sum of the deposits, never below 0.
    double saved() const;
    // saved / target capped at 1; 0 for a target that is not positive.
    double progress() const;
    // target - saved, never below 0.
    double remaining() const;
    // Every deposit's side turned to the other partner's point of view.
    Goal swapped() const;

    // All keys of the goal and of its entries are required.
    QJsonObject toJson() const;
    static std::optional<Goal> fromJson(const QJsonValue& value);
    static QJsonArray toJson(const QList<Goal>& goals);
    static std::optional<QList<Goal>> listFromJson(const QJsonValue& value);
};
