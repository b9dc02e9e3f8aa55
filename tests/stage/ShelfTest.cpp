#include "stage/Shelf.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(Shelf, RowsStartLeftToRightAfterWhatIsShown) {
    // Two sealed letters make a row 222 pt wide.
    struct Row {
        const char* name;
        bool journey;
        double sealedWidth;
        int pins;
        double sealedX, pinsX, giftsX;
    } rows[] = {
        {"nothing shown: all at left", false, 0, 0, 12, 12, 12},
        {"journey bar only", true, 0, 0, 292, 292, 292},
        {"two letters", false, 222, 0, 12, 244, 244},
        {"pins only", false, 0, 1, 12, 12, 172},
        {"journey bar, two letters and pins", true, 222, 3, 292, 524, 684},
    };
    for (const Row& r : rows) {
        const Shelf::Positions p = Shelf::layout({0, 0, r.journey, r.sealedWidth, r.pins});
        EXPECT_DOUBLE_EQ(p.left, 12) << r.name;
        EXPECT_DOUBLE_EQ(p.sealedX, r.sealedX) << r.name;
        EXPECT_DOUBLE_EQ(p.pinsX, r.pinsX) << r.name;
        EXPECT_DOUBLE_EQ(p.giftsX, r.giftsX) << r.name;
    }
    // The journey bar (270 + 10) and a letter row of width w before the pins.
    const Shelf::Positions p = Shelf::layout({0, 0, true, 222, 0});
    EXPECT_DOUBLE_EQ(p.pinsX, p.left + 280 + 222 + 10);
}

TEST(Shelf, StartsFromThePrimaryScreensVisibleLeftAndBottomEdge) {
    // A left panel 60 wide and a bottom panel 48 high.
    FakeDesktop desktop({makeScreen({0, 0, 1440, 900}, {60, 48, 1380, 828})});
    EXPECT_DOUBLE_EQ(Shelf::left(), 72);
    EXPECT_DOUBLE_EQ(Shelf::bottom(), 60);
}
