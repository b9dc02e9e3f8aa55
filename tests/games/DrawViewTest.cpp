/*
 * Plays the quick drawing game on screen, with mouse strokes on the pad and the run loop advanced
 * by hand through the five-second countdown. Two views share one store: one side lets the deadline
 * send its drawing, the other presses the done button, and then both show the two drawings. The
 * draw game's revision tells how often something was sent, as it grows by one with each
 * submission. The last test drops a view in the middle of a round and then opens one on a round
 * that is already complete.
 */
#include "GameViewsFixture.h"

#include "games/DrawView.h"
#include "games/GamePill.h"
#include "games/SketchPad.h"
#include "games/SketchView.h"
#include "platform/Lang.h"

namespace {

class DrawViewTest : public GameViewsFixture {
  protected:
    bool visible(QWidget* w) const { return w->isVisibleTo(window.get()); }
};

}  // namespace

// A whole round on both screens: each draws for five seconds at most; the
// drawings stay apart until both are in.
TEST_F(DrawViewTest, BothDrawWithinFiveSecondsAndSeeTheDrawingsSideBySide) {
    Settings::set("partnerName", "Deniz");
    auto [mine, theirs] = showBoth<DrawView>();
    EXPECT_EQ(mine->topic()->text(), T("Konu: %@", T(store->state().draw.prompt())));
    EXPECT_EQ(mine->round().phase(), DrawRound::Phase::idle);
    EXPECT_FALSE(visible(mine->drewLine()));
    EXPECT_TRUE(visible(mine->startButton()));

    click(mine->startButton());
    EXPECT_EQ(mine->round().phase(), DrawRound::Phase::running);
    EXPECT_TRUE(visible(mine->pad()));
    EXPECT_EQ(mine->countdown()->text(), "5.0 sn");
    EXPECT_EQ(mine->countdown()->color().light, Palette::ink().light);
    QTest::mousePress(mine->pad(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(mine->pad(), QPoint(60, 40));
    // Press, move and release make up a single stroke, which is the one line expected in the store
    // after the deadline.
    QTest::mouseRelease(mine->pad(), Qt::LeftButton, {}, QPoint(60, 40));
    RunLoop::advance(1.05);
    EXPECT_EQ(mine->countdown()->text(), "4.0 sn");  // the last tick was at 1.0 s
    // The clock reaches 3.65 s and the last tick was at 3.6 s, so 5.0 - 3.6 leaves 1.4. Staying
    // 0.05 s off the ticks keeps the expected text clear of a tick that falls due at the very
    // moment of the check.
    RunLoop::advance(2.6);
    EXPECT_EQ(mine->countdown()->text(), "1.4 sn");
    EXPECT_EQ(mine->countdown()->color().light, Palette::accent().light);
    EXPECT_FALSE(store->state().draw.me);

    // The deadline sends what was drawn, once.
    RunLoop::advance(1.4);
    // 1.05 + 2.6 + 1.4 puts the clock at 5.05 s, just past the deadline. ASSERT stops the test
    // here if nothing was sent, because the next line dereferences the optional.
    ASSERT_TRUE(store->state().draw.me);
    EXPECT_EQ(store->state().draw.me->size(), 1);
    EXPECT_EQ(mine->round().phase(), DrawRound::Phase::submitted);
    EXPECT_TRUE(visible(mine->sealed()));
    EXPECT_EQ(mine->sealed()->caption()->text(), "Senin çizimin");
    EXPECT_EQ(mine->lockLine()->text(), "Deniz çizince ikisi yan yana açılır");
    EXPECT_EQ(store->state().rev(GameKind::draw).n, 1);
    // Another second would give a ticker that was still running time to send again, and the
    // revision would then go to 2.
    RunLoop::advance(1);
    EXPECT_EQ(store->state().rev(GameKind::draw).n, 1);

    // The partner is told; "Bitti" before drawing sends an empty drawing.
    EXPECT_TRUE(visible(theirs->drewLine()));
    EXPECT_EQ(theirs->drewLine()->text(), "Sevgilin çizdi, sıra sende");
    click(theirs->startButton());
    click(theirs->done());
    ASSERT_TRUE(store->state().draw.partner);
    EXPECT_TRUE(store->state().draw.partner->isEmpty());
    RunLoop::advance(6);  // no tick sends it again
    // One revision for each side's drawing; the six seconds go past the deadline of a round that
    // was finished by hand.
    EXPECT_EQ(store->state().rev(GameKind::draw).n, 2);

    for (DrawView* view : {mine, theirs}) {
        EXPECT_EQ(view->round().phase(), DrawRound::Phase::revealed);
        EXPECT_TRUE(visible(view->newRound()));
        EXPECT_EQ(view->own()->sketch()->size(), QSize(210, 149));
    }
    EXPECT_EQ(mine->own()->caption()->text(), "Sen");
    EXPECT_EQ(mine->own()->sketch()->lines(), *store->state().draw.me);
    EXPECT_EQ(mine->other()->caption()->text(), "Deniz");
    EXPECT_EQ(mine->other()->caption()->color().light, QColor::fromRgbF(0.42f, 0.47f, 0.86f));
    EXPECT_TRUE(mine->other()->sketch()->lines().isEmpty());
    EXPECT_EQ(theirs->other()->caption()->text(), "Sevgilin");

    // The old topic is kept as text before the click, since the label changes with the new round.
    const QString topic = mine->topic()->text();
    click(theirs->newRound());
    EXPECT_FALSE(store->state().draw.me);
    EXPECT_NE(mine->topic()->text(), topic);
    EXPECT_EQ(mine->round().phase(), DrawRound::Phase::idle);
}

TEST_F(DrawViewTest, LeavingTheScreenWhileDrawingDropsTheDrawingUnsent) {
    auto* view = show(new DrawView(me, *store));
    click(view->startButton());
    view->pad()->dragChanged(QPointF(10, 10));
    // Dropping the window takes the view and its running round along, so the view pointer is not
    // used after this. The six seconds that follow go past the deadline, when a surviving timer
    // would send the stroke.
    window.reset();
    RunLoop::advance(6);
    EXPECT_FALSE(store->state().draw.me);

    // A screen opened after both drew goes straight to both drawings.
    store->submitDrawing({}, me);
    store->submitDrawing({}, partner);
    auto* again = show(new DrawView(partner, *store));
    EXPECT_EQ(again->round().phase(), DrawRound::Phase::revealed);
}
