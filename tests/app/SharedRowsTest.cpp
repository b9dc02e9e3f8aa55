// The program's shared states as the partner's installation writes and reads
// them: a row, seen from the pair's creator, goes into this (joining) side's
// stores and comes back out byte for byte.
#include "cloud/SharedStates.h"
#include "games/GameStore.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "notes/SharedList.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Merges the row on the joiner's side; true unless the store asked to upload it again.
bool take(const SharedState& state, const QByteArray& row) {
    const auto value = Json::parse(row);
    EXPECT_TRUE(value) << row.toStdString();
    return !state.merge(
        {.value = value.value_or(QJsonValue()), .asCreator = false, .updatedAt = RunLoop::now()});
}

}  // namespace

TEST(SharedRows, ARowFromThePartnerGoesIntoTheStoresAndComesBackTheSame) {
    VirtualTime time;  // 2026-03-02 10:00 UTC: 794138400 s after 2001
    QStringList announced;
    GameStore::announcer() = [&](const QString& text) { announced << text; };
    // Keys and order as both installations know them.
    EXPECT_EQ(SharedStates::shared().keys(), (QStringList{"games", "goals", "list", "countdown"}));

    const struct {
        const char* key;
        QByteArray row;
    } rows[] = {
        {"goals",
         R"([{"created":794100000,"emoji":"🏖️","entries":[{"amount":50,"date":794120000,)"
         R"("id":"33333333-3333-3333-3333-333333333333","side":"partner"}],)"
         R"("id":"44444444-4444-4444-4444-444444444444","target":1000,"title":"Tatil"}])"},
        {"list", R"([{"added":794138000,"byPartner":true,"done":false,)"
                 R"("id":"11111111-1111-1111-1111-111111111111","text":"süt"},)"
                 R"({"id":"22222222-2222-2222-2222-222222222222","removed":794138100}])"},
        {"countdown", R"({"countdown":{"date":795175200,"title":"Buluşma"}})"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const SharedState* state = SharedStates::shared().find(r.key);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(take(*state, r.row));
        EXPECT_EQ(Json::serialize(state->encode(false)), r.row);
    }
    // Each store holds them from this side: the creator's "partner" is this user.
    ASSERT_EQ(SharedList::shared().items().size(), 1);
    EXPECT_FALSE(SharedList::shared().items().first().byPartner);
    ASSERT_EQ(GoalStore::shared().goals().size(), 1);
    EXPECT_EQ(GoalStore::shared().goals().first().entries.first().side, Side::me);
    EXPECT_EQ(CountdownStore::shared().daysLeft(), 12);
    EXPECT_EQ(announced, QStringList{"📅 Buluşma · 12 gün"});

    // The games: every game the row brings is newer than a fresh store's.
    GamesState creators;
    for (GameKind kind : GameKinds::all()) creators.bump(kind);
    const QByteArray games = Json::serialize(creators.toJson());
    const SharedState* state = SharedStates::shared().find("games");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(take(*state, games));
    EXPECT_EQ(Json::serialize(state->encode(false)), games);
    EXPECT_EQ(GameStore::shared().state(), creators.swapped());
}
