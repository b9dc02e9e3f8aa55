/*
 * Reads, writes and merges the shared list together with its record of removals. Both readers pass
 * each element through take() and end in finished(), which applies the removals once everything is
 * in. The same rule holds in merge(): a removal beats an entry with its id, whatever their dates.
 */
#include "notes/ListState.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

QJsonArray ListState::toJson() const {
    QJsonArray array = ListItem::toJson(items);
    QList<QUuid> ids = removed.keys();
    // A QHash has no fixed order; sorting by id makes equal removals come out in the same sequence
    // each time.
    std::sort(ids.begin(), ids.end(),
              [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
    for (const QUuid& id : ids) array.append(removalToJson(id, removed.value(id)));
    return array;
}

QJsonObject ListState::removalToJson(const QUuid& id, const QDateTime& at) {
    return {{"id", Json::uuidText(id)}, {"removed", Json::fromDate(at)}};
}

namespace {

// Takes one element, an entry or a removal; false when it is neither.
template <typename Object>
bool take(ListState& state, const Object& o) {
    using Json::Type;
    // The "removed" key alone decides the case: an element that has it is read as a removal even
    // if it also carries an entry's keys, and is refused when the value is not a number.
    if (o.type(QLatin1StringView("removed")) != Type::undefined) {
        const auto id = o.uuid(QLatin1StringView("id"));
        if (!id || o.type(QLatin1StringView("removed")) != Type::number) return false;
        const QDateTime at = Json::toDate(o.number(QLatin1StringView("removed")));
        // A repeated id keeps its latest time. For a new id, value() gives an invalid date, which
        // sorts before every valid one, so `at` wins.
        state.removed.insert(*id, std::max(at, state.removed.value(*id)));
        return true;
    }
    auto item = ListItem::fromFields(o);
    if (!item) return false;
    state.items.append(std::move(*item));
    return true;
}

bool take(ListState& state, const QJsonValue& v) {
    return v.isObject() && take(state, Json::ObjectFields(v.toObject()));
}

ListState finished(ListState state) {
    // Done after the last element because a removal may follow the entry it deletes.
    state.items.removeIf([&](const ListItem& item) { return state.removed.contains(item.id); });
    return state;
}

}  // namespace

std::optional<ListState> ListState::fromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    ListState state;
    const QJsonArray array = value.toArray();
    state.items.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!take(state, v)) return std::nullopt;
    }
    return finished(std::move(state));
}

std::optional<ListState> ListState::fromElements(const QList<QByteArray>& elements) {
    ListState state;
    state.items.reserve(elements.size());
    for (const QByteArray& element : elements) {
        // Read in one pass where it can be, else parsed; the same either way.
        if (const auto flat = Json::FlatObject::read(element)) {
            if (!take(state, *flat)) return std::nullopt;
            continue;
        }
        const auto json = Json::parse(element);
        if (!json || !take(state, *json)) return std::nullopt;
    }
    return finished(std::move(state));
}

ListState ListState::merge(const ListState& mine, const ListState& theirs, bool preferMine) {
    ListState merged;
    merged.removed = mine.removed;
    for (auto it = theirs.removed.begin(); it != theirs.removed.end(); ++it) {
        merged.removed.insert(it.key(), std::max(it.value(), merged.removed.value(it.key())));
    }
    // The first side's version of an entry wins, since `seen` skips the second. With preferMine,
    // an entry ticked here and unticked there stays ticked.
    const ListState& first = preferMine ? mine : theirs;
    const ListState& second = preferMine ? theirs : mine;
    QSet<QUuid> seen;
    for (const ListState* side : {&first, &second}) {
        for (const ListItem& item : side->items) {
            if (merged.removed.contains(item.id) || seen.contains(item.id)) continue;
            seen.insert(item.id);
            merged.items.append(item);
        }
    }
    // Being stable, the sort leaves entries with equal times in the order they were gathered, the
    // preferred side's first.
    std::stable_sort(merged.items.begin(), merged.items.end(),
                     [](const ListItem& a, const ListItem& b) { return a.added > b.added; });
    return merged;
}

bool ListState::sameContent(const ListState& a, const ListState& b) {
    if (a.items.size() != b.items.size() || a.removed != b.removed) return false;
    QHash<QUuid, ListItem> byID;
    for (const ListItem& item : a.items) byID.insert(item.id, item);
    // As long as ids are unique within each list, equal sizes and a match for each entry of `b`
    // leave nothing extra in `a`.
    return std::all_of(b.items.begin(), b.items.end(), [&](const ListItem& item) {
        return byID.contains(item.id) && byID.value(item.id) == item;
    });
}

void ListState::forgetRemovalsBefore(const QDateTime& before) {
    // A removal dated exactly `before` stays. Once one is forgotten, merge() would take that entry
    // back from a side that still holds it.
    removed.removeIf([&](const auto& entry) { return entry.value() < before; });
}
