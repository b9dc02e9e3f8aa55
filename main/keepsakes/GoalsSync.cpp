/*
 * Wraps the store's `read` and `apply` into the row's two callbacks, both of which hold copies.
 * When this side is not the pair's creator, goals are swapped on the way out and again on the way
 * in.
 */
#include "keepsakes/GoalsSync.h"

#include <QSet>
#include <QUuid>

SharedState GoalsSync::of(std::function<QList<Goal>()> read,
                          std::function<void(const QList<Goal>&)> apply) {
    return SharedState{
        .key = GoalsSync::kKey,
        .encode =
            [read](bool asCreator) {
                QList<Goal> goals = read();
                if (!asCreator) {
                    for (Goal& goal : goals) goal = goal.swapped();
                }
                return QJsonValue(Goal::toJson(goals));
            },
        .merge =
            [read, apply](const SharedState::Received& row) {
                auto pulled = Goal::listFromJson(row.value);
                if (!pulled) return false;
                QSet<QUuid> ids;
                for (Goal& goal : *pulled) {
                    if (!row.asCreator) goal = goal.swapped();
                    ids.insert(goal.id);
                }
                QList<Goal> kept;
                for (const Goal& goal : read()) {
                    // With a row written at 10:00, a local goal it lacks is dropped if made at
                    // 09:50 or exactly 10:00, and kept if made at 10:05.
                    if (!ids.contains(goal.id) && goal.created > row.updatedAt) kept << goal;
                }
                apply(*pulled + kept);
                return !kept.isEmpty();
            },
    };
}
