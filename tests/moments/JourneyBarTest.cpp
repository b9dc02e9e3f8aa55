/*
 * Runs the journey bar on virtual time and reads its label, walker and window at chosen moments. A
 * trip counts its minutes down while the walker crosses the card; the arrival stops the ticking,
 * cheers once and closes the bar later, and a click closes it at once. The bar is one shared
 * object, so the fixture stops it after each test. It also swaps in a counter for the shelf's
 * relayouts and a recorder for sounds.
 */
#include "moments/JourneyBar.h"
#include "notes/TimeLabel.h"
#include "platform/RunLoop.h"
#include "platform/SoundPlayer.h"
#include "stage/SceneRun.h"
#include "stage/Shelf.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Counts the shelf's relayouts and the sounds while a bar runs on virtual time.
class JourneyBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRelayout_ = Shelf::owners().relayout;
        // The whole list is replaced, so the shelf's real owners stay out of the test and only the
        // count changes.
        Shelf::owners().relayout = {[this] { ++relayouts; }};
        // Notes the name and returns no player, so nothing is heard.
        SoundPlayer::setFactoryForTesting(
            [this](const QString& name) -> std::shared_ptr<SoundPlay> {
                sounds << name;
                return nullptr;
            });
    }
    void TearDown() override {
        // Stops first, while the counter is still installed. Both hooks capture this fixture and
        // must be gone before it is destroyed.
        JourneyBar::shared().stop();
        Shelf::owners().relayout = savedRelayout_;
        SoundPlayer::setFactoryForTesting(std::nullopt);
    }

    JourneyBar& bar = JourneyBar::shared();
    VirtualTime time;
    int relayouts = 0;
    QStringList sounds;

  private:
    std::vector<std::function<void()>> savedRelayout_;
};

QPointF walkerAt(const JourneyBar& bar) {
    return bar.walker()->position();
}

}  // namespace

TEST_F(JourneyBarTest, CountsTheMinutesDownAndMovesTheWalkerTowardsTheHouse) {
    const QDateTime eta = RunLoop::now().addSecs(600);
    bar.start(eta);
    ASSERT_TRUE(bar.isActive());
    EXPECT_EQ(bar.window()->frame(), QRectF(Shelf::left(), Shelf::bottom(), 270, 80));
    EXPECT_TRUE(bar.window()->isClickable());
    EXPECT_EQ(relayouts, 1);
    const QString clock = TimeLabel::clock(eta);
    EXPECT_EQ(bar.label()->string(), "🏃 Yolda · " + clock + "'de evde · 10 dk");
    // The walker goes from x 20 to x 220, so its place is 20 + 200 * elapsed / total. After 539 of
    // 600 s that is 199.6667.
    EXPECT_EQ(walkerAt(bar), QPointF(20, 12));

    struct Step {
        double at;  // seconds since the start
        int minutes;
        double walkerX;
    } steps[] = {
        {3, 10, 21},         // 597 s left still rounds up to ten minutes
        {300, 5, 120},       // halfway
        {539, 2, 199.6667},  // 61 s left
        {570, 1, 210},       // 30 s left
    };
    double now = 0;
    for (const Step& s : steps) {
        // The table holds times since the start, so only the difference from the previous step is
        // advanced.
        RunLoop::advance(s.at - now);
        now = s.at;
        EXPECT_EQ(bar.label()->string(),
                  "🏃 Yolda · " + clock + "'de evde · " + QString::number(s.minutes) + " dk")
            << s.at;
        EXPECT_NEAR(walkerAt(bar).x(), s.walkerX, 1.01) << s.at;  // ticks come every 0.5 s
        EXPECT_DOUBLE_EQ(walkerAt(bar).y(), 12);
    }
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(JourneyBarTest, AtTheArrivalItCheersOnceAndGoesFourSecondsLater) {
    bar.start(RunLoop::now().addSecs(60));
    RunLoop::advance(60);
    EXPECT_EQ(bar.label()->string(), "Eve vardı 💕");
    EXPECT_EQ(walkerAt(bar), QPointF(220, 12));
    // Ticking ends at the arrival, while the card stays up for its last four seconds.
    EXPECT_FALSE(bar.ticking());
    EXPECT_EQ(sounds, QStringList{"Pop"});
    ASSERT_NE(Toast::current(), nullptr);

    RunLoop::advance(3.9);
    EXPECT_TRUE(bar.isActive());
    EXPECT_EQ(sounds, QStringList{"Pop"});  // one cheer, not one per tick
    RunLoop::advance(0.2);
    EXPECT_FALSE(bar.isActive());
    EXPECT_EQ(relayouts, 2);  // shown, and the gap closed
    // Closing also takes the layers out of their parents, so none is left behind for the next
    // trip.
    EXPECT_EQ(bar.walker()->superlayer(), nullptr);
    EXPECT_EQ(bar.label()->superlayer(), nullptr);
}

TEST_F(JourneyBarTest, ANewTripReplacesTheOldAndIsNotClosedByTheOldArrival) {
    bar.start(RunLoop::now().addSecs(10));
    // Kept only to compare addresses: the window may be destroyed once the new trip starts.
    StageWindow* first = bar.window();
    RunLoop::advance(10);  // arrived: closes in 4 s
    bar.start(RunLoop::now().addSecs(600));
    EXPECT_NE(bar.window(), first);
    EXPECT_EQ(walkerAt(bar), QPointF(20, 12));
    EXPECT_EQ(StageWindow::live().count(bar.window()), 1);
    EXPECT_FALSE(StageWindow::live().contains(first));
    // Five seconds is past the old trip's four-second closing time, so a leftover timer would have
    // closed the new bar by now.
    RunLoop::advance(5);
    EXPECT_TRUE(bar.isActive());
    EXPECT_TRUE(bar.ticking());
}

TEST_F(JourneyBarTest, AClickOnTheCardClosesItAndTheMarginLetsClicksThrough) {
    bar.start(RunLoop::now().addSecs(600));
    StageView& view = bar.window()->stageView();
    EXPECT_FALSE(view.hitTest(QPointF(1, 1)));  // the transparent margin
    // The centre of the 270 x 80 card.
    EXPECT_TRUE(view.hitTest(QPointF(135, 40)));
    click(view, QPointF(135, 40));
    EXPECT_FALSE(bar.isActive());
    // One relayout for showing and one for closing; the stop below finds nothing open and must not
    // add a third.
    EXPECT_EQ(relayouts, 2);

    bar.stop();  // nothing shown: nothing to lay out again
    EXPECT_EQ(relayouts, 2);
}

// Converting a double too large for an int is undefined in C++, so extreme values must be caught
// before the conversion. Negative, NaN and infinite input gives 0, while a huge finite value gives
// a fixed ceiling. 61 s is already 2 minutes, exactly 60 s is 1.
TEST(JourneyBarMinutes, RoundsUpAndStaysInRange) {
    struct Row {
        double seconds;
        int minutes;
    } rows[] = {{597, 10},
                {61, 2},
                {60, 1},
                {30, 1},
                {0, 0},
                {-5, 0},
                {-1e300, 0},
                {1e300, 1666667},
                {std::numeric_limits<double>::quiet_NaN(), 0},
                {std::numeric_limits<double>::infinity(), 0}};
    for (const Row& r : rows) EXPECT_EQ(JourneyBar::minutesLeft(r.seconds), r.minutes) << r.seconds;
}
