/*
 * Does the arithmetic of a savings goal and converts goals to and from JSON. The totals are
 * computed from the deposits on each call, so nothing cached can fall out of step. Reading is all
 * or nothing: one bad entry rejects its goal, and one bad goal rejects the whole list.
 */
#include "keepsakes/Goal.h"

#include <algorithm>

double Goal::saved() const {
    double sum = 0;
    for (const Entry& e : entries) sum += e.amount;
    // The total is clamped, not each step: +50, -80 and +40 give 10, while +50 and -80 alone give
    // 0.
    return std::max(sum, 0.0);
}

double Goal::progress() const {
    // The test also keeps a zero target from dividing.
    return target > 0 ? std::min(saved() / target, 1.0) : 0;
}

double Goal::remaining() const {
    return std::max(target - saved(), 0.0);
}

Goal Goal::swapped() const {
    Goal copy = *this;
    for (Entry& e : copy.entries) e.side = Sides::other(e.side);
    return copy;
}

QJsonObject Goal::toJson() const {
    QJsonArray entriesJson;
    for (const Entry& e : entries) {
        entriesJson.append(QJsonObject{{"id", Json::uuidText(e.id)},
                                       {"side", Sides::rawValue(e.side)},
                                       {"amount", e.amount},
                                       {"date", Json::fromDate(e.date)}});
    }
    return {{"id", Json::uuidText(id)}, {"emoji", emoji},
            {"title", title},           {"target", target},
            {"entries", entriesJson},   {"created", Json::fromDate(created)}};
}

std::optional<Goal> Goal::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto created = Json::toDate(o.value("created"));
    if (!value.isObject() || !id || !o.value("emoji").isString() || !o.value("title").isString() ||
        !o.value("target").isDouble() || !o.value("entries").isArray() || !created) {
        return std::nullopt;
    }
    Goal goal{.id = *id,
              .emoji = o.value("emoji").toString(),
              .title = o.value("title").toString(),
              .target = o.value("target").toDouble(),
              .created = *created};
    for (const QJsonValue& v : o.value("entries").toArray()) {
        const QJsonObject e = v.toObject();
        auto entryID = Json::uuid(e.value("id"));
        auto side = Sides::fromRaw(e.value("side").toString());
        auto date = Json::toDate(e.value("date"));
        if (!entryID || !side || !e.value("amount").isDouble() || !date) return std::nullopt;
        // Appending keeps the stored order, newest first.
        goal.entries.append(Entry{
            .id = *entryID, .side = *side, .amount = e.value("amount").toDouble(), .date = *date});
    }
    return goal;
}

QJsonArray Goal::toJson(const QList<Goal>& goals) {
    QJsonArray array;
    for (const Goal& g : goals) array.append(g.toJson());
    return array;
}

std::optional<QList<Goal>> Goal::listFromJson(const QJsonValue& value) {
    // An empty array is a valid empty list; only a value of another type fails here.
    if (!value.isArray()) return std::nullopt;
    QList<Goal> goals;
    for (const QJsonValue& v : value.toArray()) {
        auto goal = fromJson(v);
        if (!goal) return std::nullopt;
        goals.append(*goal);
    }
    return goals;
}
