#include "devtools/GameDebug.h"

#include "games/GameStore.h"
#include "keepsakes/GoalStore.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QStringList>

namespace {

QString quotedList(const QList<GameKind>& kinds) {
    QStringList items;
    for (GameKind k : kinds) items << "\"" + GameKinds::rawValue(k) + "\"";
    return "[" + items.join(", ") + "]";
}

}  // namespace

void GameDebug::run(const QString&, std::function<void()> then) {
    Outbox& outbox = Outbox::shared();
    outbox.clear();
    outbox.add(OutItem::Kind::heart);
    outbox.add(OutItem::Kind::onMyWay, T("Markete uğruyorum"), std::nullopt, std::nullopt, 30);
    outbox.add(OutItem::Kind::note, T("Akşam erken gel, seni özledim 💕"));

    GoalStore& goals = GoalStore::shared();
    const QList<Goal> old = goals.goals();
    for (const Goal& g : old) goals.remove(g.id);
    goals.create("🏖️", T("Tatil kasası"), 40000);
    goals.create("🚗", T("Araba"), 250000);
    if (!goals.goals().isEmpty()) {
        const QUuid first = goals.goals().first().id;
        goals.add(8000, first, Side::me);
        goals.add(4500, first, Side::partner);
    }
    QStringList lines;
    for (const Goal& g : goals.goals()) {
        lines << "\"" + g.title + " " + QString::number(qint64(g.saved())) + "/" +
                     QString::number(qint64(g.target)) + "\"";
    }
    logLine("goals: [" + lines.join(", ") + "]");

    const GameStore& games = GameStore::shared();
    logLine("needsYou me: " + quotedList(games.needsYou(Side::me)) +
            " partner: " + quotedList(games.needsYou(Side::partner)));

    wait(1.6, [then = std::move(then)] {
        if (then) then();
    });
}
