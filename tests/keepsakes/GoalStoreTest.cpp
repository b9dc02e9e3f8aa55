/*
 * Checks how GoalStore creates goals, books deposits and withdrawals, announces milestones and
 * takes over a partner's list. The fixture gives the store a Settings key of its own, counts its
 * onLocalChange calls in pushes and gathers announcements in a list, so a test can tell local
 * changes, which push, from remote lists, which do not. A second GoalStore on the same key shows
 * what was really saved. Currency text is checked apart from the fixture.
 */
#include "games/GameStore.h"
#include "keepsakes/GoalStore.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString kKey = "test.goals";

// A store on its own key; its pushes and the announcements are recorded.
class GoalStoreFixture : public ::testing::Test {
  protected:
    // The key is emptied before the store is built, because a store loads its goals from there.
    // The partner's name is set because announcements of the partner's deposits contain it.
    void SetUp() override {
        Settings::remove(kKey);
        Settings::set("partnerName", "Deniz");
        GameStore::announcer() = [this](const QString& text) { announced << text; };
        store = std::make_unique<GoalStore>(kKey);
        store->onLocalChange = [this] { ++pushes; };
    }
    void TearDown() override {
        // The announcer outlives the fixture and its lambda holds this, so it must be dropped
        // before the fixture goes.
        GameStore::announcer() = nullptr;
        Settings::remove(kKey);
        Settings::remove("partnerName");
    }
    // Creates a goal and returns its id, relying on new goals being appended. With the default
    // target of 1000 the milestones lie at 250, 500, 750 and 1000.
    QUuid trip(double target = 1000) {
        store->create("🏖️", "Tatil", target);
        return store->goals().last().id;
    }

    // Declared before the store, so virtual time begins before the store exists and ends after it
    // is destroyed.
    VirtualTime vt;
    std::unique_ptr<GoalStore> store;
    int pushes = 0;
    QStringList announced;
};

}  // namespace

TEST_F(GoalStoreFixture, CreateTrimsSpacesAndTabsCutsTheTitleAndRefusesBadInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        QString title;
        double target;
        // The title expected after trimming and cutting, or nothing if create must refuse. A
        // refusal adds no goal and pushes nothing. NaN has its own row because it is neither above
        // nor below zero, so a plain comparison can miss it.
        std::optional<QString> created;
    } rows[] = {
        {"  Araba  ", 50000, "Araba"},
        {"\tAraba ", 5, "Araba"},
        {QString(40, 'x'), 100, QString(30, 'x')},
        {"\n", 100, "\n"},  // only spaces and tabs are trimmed
        {"    ", 100, std::nullopt},
        {"Araba", 0, std::nullopt},
        {"Araba", -5, std::nullopt},
        {"Araba", inf, std::nullopt},
        {"Araba", nan, std::nullopt},
    };
    for (const Row& row : rows) {
        // Empties the list so that its size afterwards is 0 or 1 for the row alone.
        store->applyRemote({});
        pushes = 0;
        store->create("🚗", row.title, row.target);
        ASSERT_EQ(store->goals().size(), row.created ? 1 : 0) << row.title.toStdString();
        EXPECT_EQ(pushes, row.created ? 1 : 0);
        if (!row.created) continue;
        EXPECT_EQ(store->goals()[0].title, *row.created);
        EXPECT_EQ(store->goals()[0].emoji, "🚗");
        // Exact equality holds because the virtual clock does not move between the two readings.
        EXPECT_EQ(store->goals()[0].created, RunLoop::now());
    }
    // New goals go last.
    store->create("💰", "İkinci", 10);
    EXPECT_EQ(store->goals().last().title, "İkinci");
}

// A milestone counts when a deposit reaches or passes it, and only the highest one is announced.
// The partner's 100 reaches 10%, so the deposit itself is reported; the next 450 makes 55% and
// reports 50% in its place; 200 more lands on exactly 75%, which counts. Own deposits short of a
// milestone are silent, as are withdrawals.
TEST_F(GoalStoreFixture, DepositsAnnounceTheHighestMilestoneOrAPartnersDeposit) {
    struct Step {
        double amount;
        Side side;
        std::optional<QString> announced;
    };
    struct Row {
        const char* name;
        QList<Step> steps;
    } rows[] = {
        {"own deposits up to the target",
         {{200, Side::me, {}},
          {100, Side::me, "🏖️ Tatil %25'e ulaştı 🎉"},
          {700, Side::me, "🏖️ Tatil tamamlandı! 🎉"},  // 0.3 to 1.0: only the highest
          {500, Side::me, {}}}},                               // beyond the target
        {"partner deposits",
         {{100, Side::partner, "💰 Deniz Tatil için ₺100 ekledi"},
          {450, Side::partner, "🏖️ Tatil %50'e ulaştı 🎉"},
          {200, Side::partner, "🏖️ Tatil %75'e ulaştı 🎉"}}},
        {"withdrawals and zero",
         {{-100, Side::partner, {}},
          {0, Side::me, {}},
          {400, Side::me, "🏖️ Tatil %25'e ulaştı 🎉"},
          {-300, Side::me, {}}}},
    };
    for (const Row& row : rows) {
        store->applyRemote({});
        const QUuid id = trip();
        for (const Step& step : row.steps) {
            // Cleared for each step, so the comparison below also catches a second text from the
            // same deposit.
            announced.clear();
            store->add(step.amount, id, step.side);
            EXPECT_EQ(announced, step.announced ? QStringList{*step.announced} : QStringList())
                << row.name << " " << step.amount;
        }
    }
}

TEST_F(GoalStoreFixture, EntriesGoFirstAndSumsNeverFallBelowZero) {
    const QUuid id = trip();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, both infinities and NaN are ignored, which leaves two entries from six calls.
    for (double amount : {100.0, 0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), -250.0})
        store->add(amount, id, Side::me);
    store->add(50, QUuid::createUuid(), Side::me);  // no such goal
    const Goal goal = store->goals().first();
    ASSERT_EQ(goal.entries.size(), 2);
    // The newest entry is first. The sum is 100 − 250 = −150, which saved reports as 0, so
    // progress is 0 and the whole 1000 remains.
    EXPECT_EQ(goal.entries[0].amount, -250);
    EXPECT_EQ(goal.entries[1].amount, 100);
    EXPECT_EQ(goal.saved(), 0);
    EXPECT_EQ(goal.progress(), 0);
    EXPECT_EQ(goal.remaining(), 1000);
    // What was stored reads back whole.
    EXPECT_EQ(GoalStore(kKey).goals(), store->goals());

    Goal zero = goal;
    zero.target = 0;  // only a partner's list can hold one
    // A zero target yields 0 instead of dividing by it.
    EXPECT_EQ(zero.progress(), 0);
}

TEST_F(GoalStoreFixture, RemoteListsReplaceWithoutPushingAndDeleteAlwaysSaves) {
    const QUuid id = trip();
    // The spy starts after the goal is made, and pushes is reset next, so both count from the same
    // point.
    QSignalSpy changed(store.get(), &GoalStore::changed);
    pushes = 0;
    store->remove(QUuid::createUuid());
    EXPECT_EQ(store->goals().size(), 1);
    // Removing an unknown id changes no goal but still saves and pushes.
    EXPECT_EQ(pushes, 1);
    store->remove(id);
    EXPECT_TRUE(store->goals().isEmpty());
    store->applyRemote({Goal{.emoji = "🎓", .title = "Okul", .target = 10}});
    EXPECT_EQ(pushes, 2);
    // Two removals and one remote list each signal a change, while just the removals push.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(GoalStore(kKey).goals().first().title, "Okul");
}

TEST(GoalMoney, CurrencyTextOfTheRegionalLocaleWithoutFractions) {
    // The tests run in a Turkish region.
    EXPECT_EQ(GoalStore::currencySymbol(), "₺");
    // The symbol goes in front and a dot groups the thousands.
    EXPECT_EQ(GoalStore::money(1250), "₺1.250");
    EXPECT_EQ(GoalStore::money(0), "₺0");
    EXPECT_EQ(GoalStore::emojis().size(), 9);
    // The variation selector U+FE0F is part of the text; the bare symbol would not compare equal.
    EXPECT_EQ(GoalStore::emojis().first(), QString::fromUtf8("\U0001F3D6\uFE0F"));
}

TEST_F(GoalStoreFixture, APartnersTitlesAreCutToTheLengthOfOneTypedHere) {
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    QString many;
    for (int i = 0; i < 1000; ++i) many += family;
    store->applyRemote({Goal{.emoji = "🎓", .title = QString(100'000, QChar('o')), .target = 10},
                        Goal{.emoji = "🏠", .title = "\t" + many, .target = 10}});
    ASSERT_EQ(store->goals().size(), 2);
    EXPECT_EQ(store->goals()[0].title, QString(GoalStore::kMaxTitle, QChar('o')));
    // The limit counts visible characters, not code units. One family is eight UTF-16 units, three
    // people and two joiners, so whole families are kept up to kMaxTitle and none is split. The
    // leading tab is trimmed before counting.
    EXPECT_EQ(store->goals()[1].title, many.left(GoalStore::kMaxTitle * family.size()));
    EXPECT_LT(Settings::bytes(kKey).size(), 1000);
}
