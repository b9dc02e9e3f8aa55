/*
 * Plays the card-matching game on two views of one store, one per side, and checks that a click on
 * either screen changes the shared state and shows on both. The helpers look up matching and
 * non-matching positions in the store's current deal, so the tests do not depend on how the cards
 * fell. The finished game is reached through the store directly, and the face images are checked
 * without a view.
 */
#include "GameViewsFixture.h"

#include "games/Cheer.h"
#include "games/GamePill.h"
#include "games/MemoryArt.h"
#include "games/MemoryView.h"
#include "games/ScoreLine.h"
#include "games/TurnHint.h"
#include "stage/Pose.h"

namespace {

class MemoryViewTest : public GameViewsFixture {
  protected:
    // isVisibleTo ignores whether the window itself is on screen; it is false when the widget or
    // something between it and the window is hidden.
    bool visible(QWidget* w) const { return w->isVisibleTo(window.get()); }
    static QList<int> clickable(MemoryView* view) {
        QList<int> open;
        for (int i = 0; i < view->cardCount(); ++i)
            if (view->card(i)->isEnabled()) open << i;
        return open;
    }
    // The position of the other card with the same face.
    int twin(int position) const {
        const QList<int>& cards = store->state().memory.cards;
        for (int i = 0; i < cards.size(); ++i)
            if (i != position && cards[i] == cards[position]) return i;
        return -1;
    }
    // The first unowned card with another face. Skipping owned cards matters once position 0 is
    // matched: nonTwin(c) would otherwise return 0, and clicking that opens nothing.
    int nonTwin(int position) const {
        const QList<int>& cards = store->state().memory.cards;
        for (int i = 0; i < cards.size(); ++i)
            if (cards[i] != cards[position] && !store->state().memory.owner[i]) return i;
        return -1;
    }
};

}  // namespace

TEST_F(MemoryViewTest, BothSidesTurnCardsOnTheirOwnScreensInTurn) {
    auto [mine, theirs] = showBoth<MemoryView>();
    ASSERT_EQ(mine->cardCount(), MemoryGame::kCards);
    EXPECT_EQ(clickable(mine).size(), MemoryGame::kCards);
    EXPECT_TRUE(clickable(theirs).isEmpty());  // the other's turn
    EXPECT_TRUE(visible(theirs->hint()) == false);
    EXPECT_FALSE(visible(mine->hint()));

    // A match: both cards stay up, outlined thick in my colour.
    const int a = 0, b = twin(0);
    click(mine->card(a));
    EXPECT_EQ(store->state().memory.open, QList<int>{a});
    EXPECT_TRUE(mine->card(a)->faceUp());
    EXPECT_FALSE(mine->card(a)->owner());
    EXPECT_EQ(mine->card(a)->outlineWidth(), 1);
    click(mine->card(b));
    EXPECT_EQ(store->state().memory.owner[a], me);
    for (MemoryView* view : {mine, theirs}) {
        EXPECT_TRUE(view->card(b)->faceUp());
        EXPECT_EQ(view->card(b)->owner(), me);
        EXPECT_EQ(view->card(b)->outlineWidth(), 2.5);
    }
    EXPECT_EQ(mine->score()->texts().first(), "Sen 1");

    // A miss: with two cards open none takes clicks, until the store closes
    // them and passes the turn.
    const int c = nonTwin(a), d = nonTwin(c);
    click(mine->card(c));
    click(mine->card(d));
    EXPECT_EQ(store->state().memory.open.size(), 2);
    EXPECT_TRUE(clickable(mine).isEmpty());
    EXPECT_TRUE(clickable(theirs).isEmpty());
    EXPECT_TRUE(theirs->card(d)->faceUp());
    // A tenth of a second past the delay, so the close is due by then.
    RunLoop::advance(GameStore::kMissSeconds + 0.1);
    EXPECT_FALSE(mine->card(c)->faceUp());
    EXPECT_TRUE(clickable(mine).isEmpty());
    // The matched pair stays disabled even for the side now on turn.
    EXPECT_EQ(clickable(theirs).size(), MemoryGame::kCards - 2);
    EXPECT_TRUE(visible(mine->hint()));
    EXPECT_FALSE(visible(theirs->hint()));
    EXPECT_EQ(theirs->status()->text(), "Sıra sende");

    click(theirs->card(c));
    EXPECT_EQ(store->state().memory.open, QList<int>{c});
}

TEST_F(MemoryViewTest, TheWinnerCheersAndATieShowsOnlyThePill) {
    auto play = [this](Side side) {
        const QList<int>& cards = store->state().memory.cards;
        for (int i = 0; i < cards.size(); ++i) {
            if (store->state().memory.owner[i]) continue;
            // A matching pair keeps the turn, so six calls for one side take the twelve cards
            // without a miss to wait for.
            store->flip(i, side), store->flip(twin(i), side);
            return;
        }
    };
    for (int pair = 0; pair < 6; ++pair) play(me);
    ASSERT_TRUE(store->state().memory.finished());
    // Built after the game ended, so the views must take the result from the store's state rather
    // than from a change.
    auto [mine, theirs] = showBoth<MemoryView>();
    EXPECT_TRUE(visible(mine->cheer()));
    EXPECT_FALSE(visible(theirs->cheer()));
    EXPECT_TRUE(visible(theirs->newGame()));
    EXPECT_FALSE(visible(mine->hint()));
    EXPECT_TRUE(clickable(mine).isEmpty());

    click(theirs->newGame());
    EXPECT_FALSE(store->state().memory.finished());
    EXPECT_EQ(store->state().memory.scoreMe, 0);
    EXPECT_FALSE(mine->card(0)->faceUp());
}

TEST_F(MemoryViewTest, CardFacesArePandaPosesWrappingAfterEighteen) {
    const QImage first = MemoryArt::image(0);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, QImage(":/Sprites/panda/" + Poses::rawValue(Pose::armsUp) + ".png"));
    // Pictures repeat with period 18: 18 - 18 = 0 and 20 - 18 = 2, while 17 still has its own
    // pose.
    EXPECT_EQ(MemoryArt::image(18), first);
    EXPECT_EQ(MemoryArt::image(20), MemoryArt::image(2));
    EXPECT_EQ(MemoryArt::image(17),
              QImage(":/Sprites/panda/" + Poses::rawValue(Pose::missYou) + ".png"));
    EXPECT_TRUE(MemoryArt::image(-1).isNull());  // a blank face, not a failure
    // Equal cache keys mean that both calls share one image's data; comparing pixels alone would
    // also pass for a second load.
    EXPECT_EQ(MemoryArt::image(0).cacheKey(), first.cacheKey());
}
