#include "keepsakes/GoalStore.h"

#include "cloud/CloudSync.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters.
QString leftGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) ++seen;
    return seen < count ? text : text.left(finder.position());
}

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

}  // namespace

GoalStore& GoalStore::shared() {
    return Services::get<GoalStore>([] { return new GoalStore; });
}

GoalStore::GoalStore() : key_(Storage::key("goals")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored) return;
    if (auto goals = Goal::listFromJson(*stored)) goals_ = *goals;
}

void GoalStore::create(const QString& emoji, const QString& title, double target) {
    const QString trimmed = trimSpacesAndTabs(title);
    if (trimmed.isEmpty() || !(target > 0)) return;
    goals_.append(Goal{.emoji = emoji,
                       .title = leftGraphemes(trimmed, 30),
                       .target = target,
                       .created = RunLoop::now()});
    save();
}

void GoalStore::add(double amount, const QUuid& goalID, Side side) {
    if (amount == 0) return;
    for (Goal& goal : goals_) {
        if (goal.id != goalID) continue;
        goal.entries.prepend(Goal::Entry{.side = side, .amount = amount, .date = RunLoop::now()});
        save();
        return;
    }
}

void GoalStore::remove(const QUuid& goalID) {
    goals_.removeIf([&](const Goal& g) { return g.id == goalID; });
    save();
}

void GoalStore::applyRemote(const QList<Goal>& goals) {
    goals_ = goals;
    store();
}

void GoalStore::store() {
    Settings::set(key_, Json::serialize(Goal::toJson(goals_)));
}

void GoalStore::save() {
    store();
    CloudSync::shared().push("goals");
}
