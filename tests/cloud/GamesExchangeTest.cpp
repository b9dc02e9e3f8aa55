// Games between two installations through the real backend: each plays on
// its own game store, and the other's store merges the move and knows that
// the game now waits for it, also when it was offline at the time.
#include "CloudHarness.h"

#include "games/GameStore.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

using namespace cloudtest;

namespace {

class GamesExchange : public StoresExchangeFixture {
  protected:
    void SetUp() override {
        StoresExchangeFixture::SetUp();
        open(*a, storeA);
        open(*b, storeB);
    }
    void TearDown() override {
        StoresExchangeFixture::TearDown();
        storeA.reset();
        storeB.reset();
    }

    // The peer's game store, as its program makes it at launch.
    void open(Peer& peer, std::unique_ptr<GameStore>& store) {
        store = std::make_unique<GameStore>(peer.profile.key("games"));
        GameStore* s = store.get();
        s->onLocalChange = [&peer] {
            if (peer.sync) peer.sync->push("games");
        };
        peer.stores.gamesFrom = [s] { return s->state(); };
        peer.stores.gamesTo = [s](const GamesState& state) { return s->applyRemote(state); };
    }
    std::unique_ptr<GameStore> storeA, storeB;
};

}  // namespace

TEST_F(GamesExchange, AMoveOnOneAppearsOnTheOtherWhichIsThenOnTurn) {
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_EQ(b->cloud->isCreator(), false);
    // Settled after pairing: both hold the same games, seen from each side.
    ASSERT_TRUE(advanceUntil(
        [&] { return storeB->state().swapped().memory.cards == storeA->state().memory.cards; },
        10));
    EXPECT_EQ(storeB->state().xox, storeA->state().xox.swapped());
    EXPECT_EQ(storeB->state().daily.index, storeA->state().daily.index);

    const Side aOpens = storeA->state().xox.turn;
    GameStore& first = aOpens == Side::me ? *storeA : *storeB;
    GameStore& second = aOpens == Side::me ? *storeB : *storeA;
    EXPECT_TRUE(second.needsYou(Side::me).isEmpty());
    announced.clear();
    first.xox(4, Side::me);
    ASSERT_TRUE(synced([&] { return second.state().xox.board[4] == Side::partner; }));
    EXPECT_EQ(second.needsYou(Side::me), QList<GameKind>{GameKind::xox});
    EXPECT_EQ(second.status(GameKind::xox, Side::me), "Sıra sende");
    EXPECT_EQ(announced, QStringList{"⭕️ XOX: sıra sende"});

    // And back, on another game at the same time.
    second.xox(0, Side::me);
    second.answerDaily("deniz kenarı", Side::me);
    ASSERT_TRUE(synced([&] { return first.state().xox.board[0] == Side::partner; }));
    EXPECT_EQ(first.state().daily.partner, "deniz kenarı");
    EXPECT_EQ(first.needsYou(Side::me), (QList<GameKind>{GameKind::xox, GameKind::daily}));
    EXPECT_TRUE(second.needsYou(Side::me).isEmpty());
}

TEST_F(GamesExchange, AMoveMadeWhileThePartnerIsOfflineArrivesWhenItReconnects) {
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_TRUE(advanceUntil(
        [&] { return storeB->state().swapped().memory.cards == storeA->state().memory.cards; },
        10));
    b->quit();

    storeA->quiz(2, Side::me);
    storeA->submitDrawing({GameLine{{{10, 20}, {30, 40}}}}, Side::me);
    RunLoop::advance(1);
    ASSERT_TRUE(advanceUntil(
        [&] { return a->sync->dirty().isEmpty() && a->cloud->pendingCount() == 0; }, 10));
    EXPECT_TRUE(storeB->needsYou(Side::me).isEmpty());

    // The next launch of B: a new store from what it saved, then the client.
    open(*b, storeB);
    b->launch();
    ASSERT_TRUE(advanceUntil([&] { return storeB->state().quiz.partner.has_value(); }, 10));
    EXPECT_EQ(storeB->state().quiz.partner, 2);
    EXPECT_EQ(storeB->state().draw.partner, (QList<GameLine>{GameLine{{{10, 20}, {30, 40}}}}));
    EXPECT_EQ(storeB->needsYou(Side::me), (QList<GameKind>{GameKind::quiz, GameKind::draw}));
    // Stored on arrival, so a further launch still has it.
    EXPECT_EQ(GameStore(b->profile.key("games")).state(), storeB->state());
}
