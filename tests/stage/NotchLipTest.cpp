/*
 * Checks the lip at the notch, first its geometry on four screens and then its opening and
 * closing. The geometry test reads a lip that was never opened. The other two set up virtual time
 * and a fake desktop before the lip exists, move the clock by hand with RunLoop::advance, and look
 * at the window between the steps.
 */
#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "stage/NotchLip.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(NotchLip, GeometryOfTheDrawnAndTheRealNotch) {
    // Screen y grows upward. The two auxiliary areas leave the notch between them: 850 - 662 = 188
    // wide and 982 - 950 = 32 high.
    Screen notched = makeScreen({0, 0, 1512, 982}, {0, 0, 1512, 945});
    notched.safeAreaTop = 32;
    notched.auxiliaryTopLeft = QRectF(0, 950, 662, 32);
    notched.auxiliaryTopRight = QRectF(850, 950, 662, 32);

    // The window is 7 pt taller than the bar or notch. A 30-pt panel gives 37, from 900 - 37 =
    // 863, and the grip is the middle of the bottom edge, 635 + 85 = 720. A drawn lip hides 2 pt
    // beyond its own height (37 + 2 = 39); a real notch covers it after a rise of 7.
    struct Row {
        const char* name;
        Screen screen;
        QRectF window;
        QPointF grip;
        QPointF hidden;
    } rows[] = {
        {"no notch, 24-pt menu bar: a drawn 170-pt notch",
         laptop(),
         {635, 869, 170, 31},
         {720, 869},
         {0, 33}},
        {"no notch, 30-pt top panel",
         makeScreen({0, 0, 1440, 900}, {0, 0, 1440, 870}),
         {635, 863, 170, 37},
         {720, 863},
         {0, 39}},
        {"second screen without a notch",
         makeScreen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1056}),
         {2315, 1049, 170, 31},
         {2400, 1049},
         {0, 33}},
        {"a real 32-pt notch", notched, {662, 943, 188, 39}, {756, 943}, {0, 7}},
    };
    for (const Row& r : rows) {
        NotchLip lip(r.screen);
        EXPECT_EQ(lip.window().frame(), r.window) << r.name;
        EXPECT_EQ(lip.gripPoint(), r.grip) << r.name;
        EXPECT_EQ(lip.hidden(), r.hidden) << r.name;
        EXPECT_EQ(lip.lip()->position(), r.hidden) << r.name << ": created closed";
        EXPECT_EQ(lip.window().level(), WindowLevel::notchLip);
        EXPECT_FALSE(lip.window().isVisible()) << r.name << ": not shown until opened";
    }
}

TEST(NotchLip, OpensClosesAndOpensAgain) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    NotchLip lip(laptop());
    lip.close();  // closed already: nothing
    EXPECT_FALSE(lip.window().isVisible());

    lip.open();
    EXPECT_TRUE(lip.isOpen());
    EXPECT_TRUE(lip.window().isVisible());
    RunLoop::advance(0.7);  // the snappy spring settles in 0.63 s
    EXPECT_EQ(lip.lip()->presentation(LayerClock::shared().time()).position, QPointF(0, 0));

    lip.close();
    lip.close();  // a second close changes nothing
    EXPECT_FALSE(lip.isOpen());
    // The two advances bracket the moment of hiding: still shown at 0.29 s after the close, gone
    // at 0.31 s.
    RunLoop::advance(0.29);
    EXPECT_TRUE(lip.window().isVisible()) << "the window stays while the lip slides back";
    RunLoop::advance(0.02);
    EXPECT_FALSE(lip.window().isVisible());

    lip.open();
    EXPECT_TRUE(lip.window().isVisible()) << "the same window shows again";
}

TEST(NotchLip, ReopenedWhileClosingStaysShown) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    NotchLip lip(laptop());
    lip.open();
    lip.close();
    RunLoop::advance(0.1);
    lip.open();
    // This ends 0.6 s after the close, past the 0.31 s at which the window would have been gone,
    // so a hide left over from that close must not take effect.
    RunLoop::advance(0.5);
    EXPECT_TRUE(lip.isOpen());
    EXPECT_TRUE(lip.window().isVisible());
}
