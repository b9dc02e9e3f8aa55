#pragma once

#include "notes/ListItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

// The shared list as both computers merge it: the live entries and the ids
// removed, with when. An entry leaves only through its removal: one side not
// having it (never told, or lost in a crash) never deletes the other's copy.
struct ListState {
    QList<ListItem> items;
    QHash<QUuid, QDateTime> removed;

    bool operator==(const ListState&) const = default;

    // The entries, then one {"id", "removed"} element per removal.
    QJsonArray toJson() const;
    // One removal's element.
    static QJsonObject removalToJson(const QUuid& id, const QDateTime& at);
    // Also reads a plain array of entries, as older rows and files hold.
    static std::optional<ListState> fromJson(const QJsonValue& value);
    // The same from the texts of the array's elements (Json::splitArray),
    // each parsed on its own: a long list parsed whole costs three times as
    // much.
    static std::optional<ListState> fromElements(const QList<QByteArray>& elements);

    // The union of both sides' entries less every removal either knows of,
    // newest first; where both hold an entry, `preferMine` says whose
    // version (its tick) stands.
    static ListState merge(const ListState& mine, const ListState& theirs, bool preferMine);

    // The same entries (in any order) and the same removals.
    static bool sameContent(const ListState& a, const ListState& b);

    // Leaves out removals older than `before`; an entry removed that long
    // ago is gone from every list that syncs.
    void forgetRemovalsBefore(const QDateTime& before);
};
