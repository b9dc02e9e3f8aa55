// Shared state between two installations through the real backend: the
// creator's point of view in every row, uploads one second after the last
// change, and pulls when the partner announces one.
#include "CloudHarness.h"

#include "platform/Json.h"
#include "platform/RunLoop.h"

#include <QJsonArray>

using namespace cloudtest;

namespace {

class CloudSyncing : public CloudPairFixture {
  protected:
    QList<Seen> uploads(const Peer& peer) const {
        QList<Seen> out;
        for (const Seen& s : peer.proxy->to("/rest/v1/shared_state")) {
            if (s.method == "POST") out << s;
        }
        return out;
    }
    // The row as stored, read by the creator.
    QJsonValue row(const QString& key) {
        const auto got = await(a->cloud->getState(key));
        return got ? *Json::parse(got->value) : QJsonValue();
    }
};

TEST_F(CloudSyncing, TheJoinersChangesAreStoredFromTheCreatorsPointOfView) {
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_EQ(b->cloud->isCreator(), false);
    const QDateTime now = RunLoop::now();
    const QDateTime meeting = now.addDays(12);

    const ListItem milk{.text = "süt", .byPartner = false, .added = now};
    const Goal trip{.emoji = "🏖️",
                    .title = "Tatil",
                    .target = 1000,
                    .entries = {Goal::Entry{.side = Side::me, .amount = 50, .date = now}},
                    .created = now};
    b->stores.items.prepend(milk);
    b->sync->push("list");
    b->stores.goalList << trip;
    b->sync->push("goals");
    b->stores.countdownState = CountdownState{Countdown{meeting, "Buluşma"}};
    b->sync->push("countdown");
    RunLoop::advance(1);

    ASSERT_TRUE(until([&] {
        return !a->stores.items.isEmpty() && !a->stores.goalList.isEmpty() &&
               a->stores.countdownState.countdown;
    }));
    EXPECT_TRUE(b->sync->dirty().isEmpty());

    // The rows hold the creator's view: the entry and the deposit are the partner's.
    EXPECT_EQ(ListItem::listFromJson(row("list")), QList<ListItem>{milk.swapped()});
    EXPECT_TRUE(ListItem::listFromJson(row("list"))->first().byPartner);
    EXPECT_EQ(Goal::listFromJson(row("goals"))->first().entries.first().side, Side::partner);
    EXPECT_EQ(CountdownState::fromJson(row("countdown")),
              (CountdownState{Countdown{meeting, "Buluşma"}}));  // never converted

    // The creator applies them as they stand; the joiner's own copy is untouched.
    EXPECT_EQ(a->stores.items, QList<ListItem>{milk.swapped()});
    EXPECT_EQ(a->stores.goalList, QList<Goal>{trip.swapped()});
    EXPECT_EQ(a->stores.countdownState, (CountdownState{Countdown{meeting, "Buluşma"}}));
    EXPECT_EQ(a->stores.announced, QStringList{"📅 Buluşma"});
    EXPECT_EQ(b->stores.items, QList<ListItem>{milk});
    EXPECT_EQ(b->stores.goalList, QList<Goal>{trip});

    // And back: the creator ticks the entry off; the joiner sees its own entry done.
    a->stores.items.first().done = true;
    a->sync->push("list");
    RunLoop::advance(1);
    ASSERT_TRUE(until([&] { return b->stores.items.first().done; }));
    EXPECT_FALSE(b->stores.items.first().byPartner);
}

TEST_F(CloudSyncing, ASyncNamingAnythingButTheFourKeysMakesNoRequest) {
    ASSERT_NO_FATAL_FAILURE(pair());
    b->proxy->clear();
    for (const char* key : {"../members", "settings", "list?select=*", ""})
        a->cloud->send(EventKind::sync, CloudPayload{.text = QString::fromUtf8(key)});
    a->cloud->send(EventKind::heart);  // after them, so all of them have arrived with it
    ASSERT_TRUE(until([&] { return b->kinds().contains("heart"); }));
    EXPECT_EQ(b->texts("sync"), (QStringList{"../members", "settings", "list?select=*", ""}));
    EXPECT_FALSE(await(b->sync->pull("Games")));
    settle();
    EXPECT_TRUE(b->proxy->to("/rest/v1/shared_state").isEmpty());
}

TEST_F(CloudSyncing, ChangesWithinASecondGoUpOnceAndWaitMarkedUntilTheyDo) {
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == CoupleCloud::Status::unpaired(); }));
    a->sync->push("list");  // not paired: not even marked
    EXPECT_TRUE(a->sync->dirty().isEmpty());
    ASSERT_NO_FATAL_FAILURE(pair());

    a->proxy->clear();
    a->sync->push("list");
    RunLoop::advance(0.6);
    a->sync->push("list");
    a->sync->push("goals");
    RunLoop::advance(0.99);
    settle();
    EXPECT_TRUE(uploads(*a).isEmpty());
    RunLoop::advance(0.01);
    ASSERT_TRUE(until([&] { return uploads(*a).size() == 2 && a->cloud->pendingCount() == 0; }));
    EXPECT_EQ(uploads(*a)[0].json()["key"], "goals");
    EXPECT_EQ(uploads(*a)[1].json()["key"], "list");
    EXPECT_EQ(uploads(*a)[1].target, "/rest/v1/shared_state?on_conflict=couple_id,key");
    EXPECT_EQ(uploads(*a)[1].header("Prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(uploads(*a)[1].json().keys(),
              (QStringList{"couple_id", "key", "updated_by", "value"}));
    ASSERT_TRUE(until([&] { return b->texts("sync").contains("list"); }));

    // Refused: the key stays marked, also for the next launch, until it goes up.
    a->proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        if (s.method != "POST" || s.path() != "/rest/v1/shared_state") return std::nullopt;
        return Canned{503, R"({"message":"busy"})"};
    };
    a->sync->push("countdown");
    RunLoop::advance(1);
    ASSERT_TRUE(until([&] { return uploads(*a).size() == 3; }));
    settle();
    EXPECT_EQ(a->sync->dirty(), QStringList{"countdown"});
    a->proxy->answer = nullptr;
    a->quit();
    a->launch();
    EXPECT_EQ(a->sync->dirty(), QStringList{"countdown"});
    ASSERT_TRUE(until([&] { return a->cloud->isPaired(); }));
    await(a->sync->uploadDirty());
    EXPECT_TRUE(a->sync->dirty().isEmpty());
    EXPECT_EQ(uploads(*a).last().json()["key"], "countdown");
}

TEST_F(CloudSyncing, NothingMovesWhileItIsUnknownWhoCreatedThePair) {
    b->proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        if (s.target != "/rest/v1/vendrix?select=created_by") return std::nullopt;
        return Canned{503, R"({"message":"busy"})"};
    };
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_EQ(b->cloud->isCreator(), std::nullopt);
    EXPECT_TRUE(b->proxy->to("/rest/v1/shared_state").isEmpty());  // pullAll did nothing

    b->stores.items << ListItem{.text = "ekmek", .added = RunLoop::now()};
    b->sync->push("list");
    RunLoop::advance(1);
    EXPECT_FALSE(await(b->sync->pull("list")));
    settle();
    EXPECT_TRUE(b->proxy->to("/rest/v1/shared_state").isEmpty());
    EXPECT_EQ(b->sync->dirty(), QStringList{"list"});  // kept for later

    // Once known, the waiting change goes up converted.
    b->proxy->answer = nullptr;
    await(b->cloud->refresh());
    ASSERT_EQ(b->cloud->isCreator(), false);
    await(b->sync->uploadDirty());
    // An upload the push started may still be on its way.
    std::optional<QList<ListItem>> stored;
    ASSERT_TRUE(until([&] {
        stored = ListItem::listFromJson(row("list"));
        return stored && !stored->isEmpty();
    }));
    EXPECT_TRUE(stored->first().byPartner);
}

TEST_F(CloudSyncing, APulledRowWinsOverLocalCopiesMadeBeforeItWasWritten) {
    ASSERT_NO_FATAL_FAILURE(pair());
    // The joiner writes the rows.
    const Goal shared{.title = "Ev", .target = 10, .created = RunLoop::now()};
    const ListItem bread{.text = "ekmek", .added = RunLoop::now()};
    b->stores.goalList = {shared};
    b->stores.items = {bread};
    b->sync->push("goals");
    b->sync->push("list");
    RunLoop::advance(1);
    ASSERT_TRUE(until([&] { return !a->stores.goalList.isEmpty() && !a->stores.items.isEmpty(); }));
    const auto written = await(a->cloud->getState("goals"));
    ASSERT_TRUE(written);
    const QDateTime at = written->updatedAt;

    Goal editedHere = shared;
    editedHere.title = "Yazlık";  // not uploaded yet: the row wins
    const Goal before{.title = "eski", .target = 1, .created = at.addSecs(-3600)};
    const Goal after{.title = "yeni", .target = 1, .created = at.addSecs(3600)};
    a->stores.goalList = {editedHere, before, after};
    const ListItem oldEntry{.text = "eski", .added = at.addSecs(-3600)};
    const ListItem newEntry{.text = "yeni", .added = at.addSecs(3600)};
    a->stores.items = {oldEntry, newEntry};
    a->proxy->clear();

    ASSERT_TRUE(await(a->sync->pull("goals")));
    ASSERT_TRUE(await(a->sync->pull("list")));
    EXPECT_EQ(a->stores.goalList, (QList<Goal>{shared.swapped(), after}));  // pulled, then kept
    // A list entry leaves only by a removal, however old: newest first.
    EXPECT_EQ(a->stores.items, (QList<ListItem>{newEntry, bread.swapped(), oldEntry}));
    // What only this side had goes back up.
    ASSERT_TRUE(until([&] { return uploads(*a).size() == 2; }));
    EXPECT_TRUE(until([&] { return a->sync->dirty().isEmpty(); }));

    // A row whose time cannot be read keeps every local-only record.
    a->proxy->answer = [&](const Seen& s) -> std::optional<Canned> {
        if (s.method != "GET" || s.path() != "/rest/v1/shared_state") return std::nullopt;
        const QJsonArray rows{
            QJsonObject{{"value", Goal::toJson({shared})}, {"updated_at", "dün"}}};
        return Canned{200, Json::serialize(rows)};
    };
    a->stores.goalList = {before};
    ASSERT_TRUE(await(a->sync->pull("goals")));
    EXPECT_EQ(a->stores.goalList, (QList<Goal>{shared, before}));
}

}  // namespace

TEST_F(CloudSyncing, AnEntryOneSideLostStaysOnTheOtherAndARemovalTravels) {
    ASSERT_NO_FATAL_FAILURE(pair());
    const ListItem milk{.text = "süt", .added = RunLoop::now()};
    // The joiner added it and lost it in a crash; the creator had it by its event.
    a->stores.items = {milk.swapped()};
    b->sync->push("list");
    RunLoop::advance(1);
    ASSERT_TRUE(until([&] { return b->sync->dirty().isEmpty(); }));
    ASSERT_TRUE(await(a->sync->pull("list")));
    EXPECT_EQ(a->stores.items, QList<ListItem>{milk.swapped()});
    // What the row lacked goes back up, and the joiner has it again.
    ASSERT_TRUE(until([&] { return a->sync->dirty().isEmpty(); }));
    ASSERT_TRUE(await(b->sync->pull("list")));
    EXPECT_EQ(b->stores.items, QList<ListItem>{milk});

    // Only a removal takes it from the other side.
    b->stores.items.clear();
    b->stores.removedItems.insert(milk.id, RunLoop::now());
    b->sync->push("list");
    RunLoop::advance(1);
    ASSERT_TRUE(until([&] { return b->sync->dirty().isEmpty(); }));
    ASSERT_TRUE(await(a->sync->pull("list")));
    EXPECT_TRUE(a->stores.items.isEmpty());
    EXPECT_TRUE(a->stores.removedItems.contains(milk.id));
}
