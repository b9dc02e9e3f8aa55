/*
 * Checks when a drag calls the character and what it does with a drop. The controller polls a
 * faked pointer, button and drag counter, and opens a session for a content drag at the screen
 * edge or for a shake. The session is then tested alone: it refuses what it cannot picture, takes
 * one drop and carries it off the right edge. Virtual time drives the polling and the walk, so
 * each change of the fake input needs an advance before its effect can be checked.
 */
#include "moments/HandoffController.h"
#include "platform/DragWatch.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// A pointer and a button driven by the test; the controller polls them.
struct Hand {
    FakeDesktop desk{{laptop()}};
    int drags = 0;
    Hand() { DragWatch::setFake(0, false); }
    ~Hand() { DragWatch::setFake(std::nullopt, std::nullopt); }
    void at(double x, double y) { Screens::setFakeCursor(QPointF(x, y)); }
    void press() { DragWatch::setFake(drags, true); }
    // The count goes up while the button stays down, so a test calls press first and then this.
    void startDrag() { DragWatch::setFake(++drags, true); }
    void release() { DragWatch::setFake(drags, false); }
};

}  // namespace

TEST(HandoffController, ReversalsCountTurnsAfterMovesOf18PointsOrMore) {
    struct Row {
        const char* name;
        QList<double> xs;
        int turns;
    };
    // In the last row 0 to 10 is too short, but 0 to 20 reaches 18 and counts as one move; going
    // back to 0 is then one turn. Moves of 17 never get there, however often they change
    // direction.
    const Row rows[] = {
        {"none", {}, 0},
        {"one sample", {10}, 0},
        {"one way", {0, 20, 40, 60}, 0},
        {"three turns", {0, 30, 0, 30, 0}, 3},
        {"jitter under 18", {0, 17, 0, 17, 0, 17}, 0},
        {"small steps add up", {0, 10, 20, 0}, 1},
    };
    for (const Row& row : rows) {
        QList<std::pair<double, double>> samples;
        for (double x : row.xs) samples.append({x, 0});
        EXPECT_EQ(HandoffController::reversals(samples), row.turns) << row.name;
    }
}

TEST(HandoffController, OnlyAContentDragAtTheEdgeOrAShakeCallsTheCharacterOncePerPress) {
    VirtualTime vt;
    Hand hand;
    HandoffController c;
    c.start();
    EXPECT_FALSE(c.isFast());

    // A plain press dragged to the edge moves no content.
    hand.at(1439, 400);
    hand.press();
    RunLoop::advance(0.5);
    EXPECT_TRUE(c.isFast()) << "fast while the button is held";
    EXPECT_EQ(c.session(), nullptr);
    hand.release();
    RunLoop::advance(0.5);
    EXPECT_FALSE(c.isFast());

    // A content drag at the edge: one edge session, also while moving on.
    hand.at(700, 400);
    hand.press();
    RunLoop::advance(0.1);
    hand.startDrag();
    RunLoop::advance(0.1);
    EXPECT_EQ(c.session(), nullptr);
    // 20 points from the edge of the 1440 wide screen is already near enough.
    hand.at(1420, 400);
    RunLoop::advance(0.1);
    ASSERT_NE(c.session(), nullptr);
    HandoffSession* first = c.session();
    EXPECT_EQ(first->origin(), HandoffSession::Origin::edge);
    EXPECT_DOUBLE_EQ(first->window()->frame().right(), 1440) << "flush with the right edge";
    hand.at(1439, 300);
    RunLoop::advance(0.2);
    // The same object is still there: moving along the edge with the button held opens no second
    // session.
    EXPECT_EQ(c.session(), first);

    // Released without a drop: gone 0.5 s later (and its 0.35 s exit).
    hand.release();
    RunLoop::advance(0.3);
    EXPECT_FALSE(first->finished());
    // Now 1.0 s after the release, beyond 0.5 s of waiting plus 0.35 s of exit; at 0.3 s it was
    // still waiting.
    RunLoop::advance(0.7);
    EXPECT_EQ(c.session(), nullptr);

    // A shake: three turns of 40 points within 0.9 s.
    hand.at(600, 400);
    hand.press();
    RunLoop::advance(0.1);
    hand.startDrag();
    // Five moves starting from 600 offer four turns, one more than needed. At 30 steps a second
    // they take about 0.17 s, well inside the window.
    for (double x : {640, 600, 640, 600, 640}) {
        hand.at(x, 400);
        RunLoop::advance(1.0 / 30);
    }
    ASSERT_NE(c.session(), nullptr);
    EXPECT_EQ(c.session()->origin(), HandoffSession::Origin::shake);
    hand.release();
    RunLoop::advance(2);
}

TEST(HandoffSession, ADropIsCarriedOffTheRightEdgeAtTheWalkingSpeed) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    auto session = std::make_shared<HandoffSession>(HandoffSession::Origin::edge,
                                                    QPointF(1439, 450), laptop());
    int finishes = 0;
    session->onFinish = [&] { ++finishes; };
    session->appear();
    RunLoop::advance(0.5);

    QMimeData nothing;
    // A refusal must leave the session open, as the text drop after it still has to be accepted.
    EXPECT_FALSE(session->debugDrop(nothing)) << "nothing to picture: refused, still waiting";
    EXPECT_FALSE(session->received());
    QMimeData text;
    text.setText("for you");
    ASSERT_TRUE(session->debugDrop(text));
    EXPECT_FALSE(session->debugDrop(text)) << "a second drop is refused";
    ASSERT_NE(session->item(), nullptr);
    EXPECT_EQ(session->item()->contents(),
              HandoffSession::card("envelope.fill", 54 * Sprites::k()));
    EXPECT_EQ(session->puppet()->pose(), Pose::carry);

    // Lets the session get past receiving the drop, so the next 0.1 s measures steady walking:
    // about 52 sprite units, with 10 allowed either way.
    RunLoop::advance(1.1);
    const double x0 = session->window()->frame().x();
    RunLoop::advance(0.1);
    EXPECT_NEAR(session->window()->frame().x() - x0, 52 * Sprites::k(), 10 * Sprites::k());
    RunLoop::advance(5);
    EXPECT_EQ(finishes, 1);
    // Even the window's left side is past the screen, so nothing of it is left in view.
    EXPECT_GT(session->window()->frame().left(), 1440);
    RunLoop::advance(20);
    EXPECT_EQ(finishes, 1) << "the 10 s wait does not cancel a received session";
}
