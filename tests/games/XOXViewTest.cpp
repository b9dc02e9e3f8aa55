#include "GameViewsFixture.h"

#include "games/Cheer.h"
#include "games/GamePill.h"
#include "games/ScoreLine.h"
#include "games/TurnHint.h"
#include "games/XOXView.h"

namespace {

class XOXViewTest : public GameViewsFixture {
  protected:
    QList<int> openCells(XOXView* view) {
        QList<int> open;
        for (int i = 0; i < XOXGame::kCells; ++i)
            if (view->cell(i)->isEnabled()) open << i;
        return open;
    }
};

}  // namespace

// Both sides play by clicking on their own screens; each click reaches the
// store for that side, and only the side on turn can click, only empty cells.
TEST_F(XOXViewTest, BothSidesPlayByClickingTheirOwnScreens) {
    Settings::set("partnerName", "Deniz");
    auto [mine, theirs] = showBoth<XOXView>();

    EXPECT_EQ(mine->status()->text(), "Sıra sende");
    EXPECT_EQ(theirs->status()->text(), "Sevgilin oynuyor");
    EXPECT_EQ(openCells(mine).size(), 9);
    EXPECT_TRUE(openCells(theirs).isEmpty());
    EXPECT_EQ(mine->playing()->text(), "Sen ✕ ile oynuyorsun");
    EXPECT_EQ(theirs->playing()->text(), "Sen ◯ ile oynuyorsun");
    EXPECT_FALSE(mine->hint()->isVisibleTo(window.get()));  // my turn

    click(mine->cell(4));
    EXPECT_EQ(store->state().xox.board[4], me);
    EXPECT_EQ(mine->cell(4)->mark(), me);
    EXPECT_EQ(theirs->cell(4)->mark(), me);
    EXPECT_TRUE(openCells(mine).isEmpty());
    EXPECT_EQ(openCells(theirs), (QList<int>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(mine->status()->text(), "Deniz oynuyor");
    EXPECT_TRUE(mine->hint()->isVisibleTo(window.get()));
    EXPECT_FALSE(theirs->hint()->isVisibleTo(window.get()));

    click(mine->cell(0));  // not my turn: nothing happens
    EXPECT_FALSE(store->state().xox.board[0]);
    click(theirs->cell(4));  // taken
    EXPECT_EQ(store->state().xox.board[4], me);

    // The partner's clicks, then mine, until the top row is mine.
    click(theirs->cell(3));
    click(mine->cell(0));
    click(theirs->cell(5));
    click(mine->cell(8));
    EXPECT_EQ(store->state().xox.winner, me);
    EXPECT_EQ(*store->state().xox.line, (QList<int>{0, 4, 8}));
    for (int i = 0; i < XOXGame::kCells; ++i) {
        EXPECT_EQ(mine->cell(i)->onLine(), i == 0 || i == 4 || i == 8) << i;
        EXPECT_FALSE(mine->cell(i)->isEnabled()) << i;
        EXPECT_FALSE(theirs->cell(i)->isEnabled()) << i;
    }
    // The winner cheers; the loser sees only the pill; neither a hint.
    EXPECT_TRUE(mine->cheer()->isVisibleTo(window.get()));
    EXPECT_EQ(mine->cheer()->text(), "Kazandın!");
    EXPECT_FALSE(theirs->cheer()->isVisibleTo(window.get()));
    EXPECT_TRUE(theirs->newGame()->isVisibleTo(window.get()));
    EXPECT_FALSE(mine->hint()->isVisibleTo(window.get()));
    EXPECT_FALSE(mine->playing()->isVisibleTo(window.get()));
    EXPECT_EQ(mine->score()->texts().first(), "Sen 1");
    EXPECT_EQ(theirs->score()->texts().last(), "1 Sevgilin");

    // A new game: the loser opens it, the board clears, the score stays.
    click(theirs->newGame());
    EXPECT_EQ(store->state().xox.turn, partner);
    EXPECT_EQ(openCells(theirs).size(), 9);
    EXPECT_FALSE(mine->cell(0)->mark());
    EXPECT_FALSE(mine->newGame()->isVisibleTo(window.get()));
    EXPECT_EQ(store->state().xox.scoreMe, 1);
}

TEST_F(XOXViewTest, ADrawShowsOnlyTheNewGamePill) {
    for (int cell : {0, 1, 2, 4, 3, 5, 7, 6, 8}) store->xox(cell, store->state().xox.turn);
    ASSERT_TRUE(store->state().xox.finished());
    ASSERT_FALSE(store->state().xox.winner);
    for (Side side : {me, partner}) {
        auto* view = show(new XOXView(side, *store));
        EXPECT_EQ(view->status()->text(), "Berabere");
        EXPECT_FALSE(view->cheer()->isVisibleTo(window.get()));
        EXPECT_TRUE(view->newGame()->isVisibleTo(window.get()));
    }
}
