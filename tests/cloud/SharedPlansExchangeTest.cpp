// The shared list, the goals and the countdown between two installations
// through the real backend, each on stores of its own as its program keeps them.
#include "CloudHarness.h"

#include "keepsakes/CountdownStore.h"
#include "keepsakes/CountdownSync.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsSync.h"
#include "notes/ListSync.h"
#include "notes/SharedList.h"
#include "platform/EventKind.h"
#include "platform/RunLoop.h"

using namespace cloudtest;

namespace {

// One installation's list, goals and countdown, wired as the program wires
// its own: changes go to its sync, own entries to its client, and a "list"
// event from the partner goes into its list.
struct Plans {
    explicit Plans(Peer& peer)
        : shoppingList(peer.profile.key("sharedList")),
          savings(peer.profile.key("goals")),
          meeting(peer.profile.key("countdown"), peer.profile.key("countdownCelebrated")) {
        SharedStates& states = peer.states;
        shoppingList.onLocalChange = [&states] { states.changed(ListSync::kKey); };
        shoppingList.onOwnEntry = [&peer](const ListItem& item) {
            peer.cloud->send(EventKind::list,
                             CloudPayload{.text = item.text, .ref = Json::uuidText(item.id)});
        };
        savings.onLocalChange = [&states] { states.changed(GoalsSync::kKey); };
        meeting.onLocalChange = [&states] { states.changed(CountdownSync::kKey); };
        states.add(ListSync::of([this] { return shoppingList.state(); },
                                [this](const ListState& l) { shoppingList.applyRemote(l); }));
        states.add(GoalsSync::of([this] { return savings.goals(); },
                                 [this](const QList<Goal>& g) { savings.applyRemote(g); }));
        states.add(
            CountdownSync::of([this] { return meeting.state(); },
                              [this](const CountdownState& c) { return meeting.applyRemote(c); },
                              [this] { return meeting.label(); },
                              [&peer](const QString& text) { peer.stores.announced << text; }));
    }
    // The shell's handling of a partner's "list" event.
    void receive(const CloudEvent& event) {
        if (event.kind == EventKind::list && event.payload.text && event.payload.ref) {
            shoppingList.insertRemote(QUuid::fromString(*event.payload.ref), *event.payload.text);
        }
    }

    SharedList shoppingList;
    GoalStore savings;
    CountdownStore meeting;
};

class SharedPlansExchange : public StoresExchangeFixture {
  protected:
    void SetUp() override {
        StoresExchangeFixture::SetUp();
        plansA = std::make_unique<Plans>(*a);
        plansB = std::make_unique<Plans>(*b);
    }
    void TearDown() override {
        StoresExchangeFixture::TearDown();
        plansA.reset();
        plansB.reset();
    }
    // Pairs, then hands each side's arrivals to its plans as the shell does.
    void pairPlans() {
        pair();
        for (auto [peer, plans] : {std::pair{a.get(), plansA.get()}, {b.get(), plansB.get()}}) {
            auto recorded = peer->cloud->onEvent;
            peer->cloud->onEvent = [recorded, plans](const CloudEvent& event) {
                recorded(event);
                plans->receive(event);
            };
        }
    }
    std::unique_ptr<Plans> plansA, plansB;
};

}  // namespace

TEST_F(SharedPlansExchange, AnEntryAddedOnOneAppearsOnTheOtherAtOnceAndTicksBack) {
    ASSERT_NO_FATAL_FAILURE(pairPlans());
    const ListItem milk = plansA->shoppingList.add("süt", false);

    // The "list" event brings it before any upload: virtual time stands still.
    ASSERT_TRUE(until([&] { return !plansB->shoppingList.items().isEmpty(); }));
    EXPECT_EQ(plansB->shoppingList.items().first().id, milk.id);
    EXPECT_EQ(plansB->shoppingList.items().first().text, "süt");
    EXPECT_TRUE(plansB->shoppingList.items().first().byPartner);

    // The shared value that follows does not add it twice; a tick on B comes back.
    ASSERT_TRUE(synced([&] { return b->texts("sync").contains("list"); }));
    settle();
    EXPECT_EQ(plansB->shoppingList.items().size(), 1);
    plansB->shoppingList.setDone(milk.id, true);
    ASSERT_TRUE(synced([&] { return plansA->shoppingList.items().value(0).done; }));
    EXPECT_EQ(plansA->shoppingList.items().size(), 1);
    EXPECT_FALSE(plansA->shoppingList.items().first().byPartner);
}

TEST_F(SharedPlansExchange, AGoalFilledOnBothSidesAddsUpOnBoth) {
    ASSERT_NO_FATAL_FAILURE(pairPlans());
    plansA->savings.create("🏖️", "Tatil", 1000);
    ASSERT_TRUE(synced([&] { return !plansB->savings.goals().isEmpty(); }));
    const QUuid trip = plansA->savings.goals().first().id;
    EXPECT_EQ(plansB->savings.goals().first().id, trip);

    plansA->savings.add(300, trip, Side::me);
    ASSERT_TRUE(synced([&] { return plansB->savings.goals().first().saved() == 300; }));
    announced.clear();
    plansB->savings.add(250, trip, Side::me);
    ASSERT_TRUE(synced([&] { return plansA->savings.goals().first().saved() == 550; }));

    for (GoalStore* store : {&plansA->savings, &plansB->savings}) {
        EXPECT_DOUBLE_EQ(store->goals().first().saved(), 550);
        EXPECT_DOUBLE_EQ(store->goals().first().remaining(), 450);
    }
    // Each side sees its own deposit as "me" and the other's as "partner".
    const auto sides = [](const Goal& g) {
        QList<Side> out;
        for (const Goal::Entry& e : g.entries) out << e.side;
        return out;
    };
    EXPECT_EQ(sides(plansB->savings.goals().first()), (QList<Side>{Side::me, Side::partner}));
    EXPECT_EQ(sides(plansA->savings.goals().first()), (QList<Side>{Side::partner, Side::me}));
    // B crossed the half on its own deposit.
    EXPECT_EQ(announced, QStringList{"🏖️ Tatil %50'e ulaştı 🎉"});
}

TEST_F(SharedPlansExchange, AMeetingSetOnOneShowsTheSameDayCountOnTheOther) {
    ASSERT_NO_FATAL_FAILURE(pairPlans());
    plansA->meeting.set(RunLoop::now().addDays(9), "  Deniz  ");
    ASSERT_TRUE(synced([&] { return plansB->meeting.countdown().has_value(); }));
    EXPECT_EQ(plansB->meeting.countdown(), plansA->meeting.countdown());
    EXPECT_EQ(plansB->meeting.daysLeft(), 9);
    EXPECT_EQ(plansB->meeting.label(), plansA->meeting.label());
    EXPECT_EQ(plansB->meeting.label(), "Deniz · 9 gün");
    EXPECT_EQ(b->stores.announced, QStringList{"📅 Deniz · 9 gün"});

    plansB->meeting.clear();
    ASSERT_TRUE(synced([&] { return !plansA->meeting.countdown(); }));
    EXPECT_TRUE(a->stores.announced.isEmpty());  // a removal is not announced
}
