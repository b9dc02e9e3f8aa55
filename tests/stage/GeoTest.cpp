/*
 * Checks the geometry that places things on the desktop: panel heights, the heart's anchor, the
 * notch, the reading card and the front window. Screens have y pointing up, and a panel shows as
 * the gap between a screen's frame and its visible frame. Fake screens, cursor and window lists
 * stand in for the real desktop. The recorded anchor and the keep-clear hook are shared state that
 * Geo reads on each call, so the tests set them before asking and the table loops set them anew
 * for each row.
 */
#include "notes/NoteCardView.h"
#include "stage/Geo.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(Geo, MenuBarHeightIsTheTopPanelElse24) {
    struct Row {
        const char* name;
        QRectF visible;
        double height;
    } rows[] = {
        {"24-pt top panel", {0, 0, 1440, 876}, 24},
        {"30-pt top panel", {0, 0, 1440, 870}, 30},
        {"no top panel", {0, 0, 1440, 900}, 24},
        {"bottom panel only", {0, 48, 1440, 852}, 24},
    };
    // The height is the gap above the visible frame: 900 - 870 = 30. A panel at the bottom leaves
    // the top at 48 + 852 = 900, so the default of 24 applies.
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(Geo::menuBarHeight(makeScreen({0, 0, 1440, 900}, r.visible)), r.height)
            << r.name;
    }
}

TEST(Geo, HeartAnchorFallsBackToTheMenuBarOrTwelveBelowTheTop) {
    FakeDesktop desktop({laptop()});
    struct Row {
        const char* name;
        QRectF visible;
        QPointF anchor;
    } rows[] = {
        {"24-pt panel: middle of the panel", {0, 0, 1440, 876}, {1240, 888}},
        {"30-pt panel", {0, 0, 1440, 870}, {1240, 885}},
        {"no panel: 12 below the top", {0, 0, 1440, 900}, {1240, 888}},
        {"panel on the right narrows the visible frame", {0, 0, 1400, 876}, {1200, 888}},
    };
    // The fallback x is 200 left of the visible frame's right edge, so 1400 gives 1200. The y is
    // the middle of the top panel: 870 + 30 / 2 = 885.
    for (const Row& r : rows) {
        EXPECT_EQ(Geo::heartAnchor(makeScreen({0, 0, 1440, 900}, r.visible)), r.anchor) << r.name;
    }
    // Set after the loop, because a recorded anchor would hide the fallback the rows check.
    Geo::menuBarAnchor() = QPointF(1300, 890);
    EXPECT_EQ(Geo::heartAnchor(laptop()), QPointF(1300, 890)) << "a recorded anchor wins";
}

TEST(Geo, NotchRectNeedsASafeAreaAndBothSideAreas) {
    Screen notched = makeScreen({0, 0, 1512, 982}, {0, 0, 1512, 945});
    EXPECT_EQ(Geo::notchRect(notched), std::nullopt) << "no safe area, even with a menu bar";

    notched.safeAreaTop = 32;
    EXPECT_EQ(Geo::notchRect(notched), std::nullopt) << "side areas not reported";
    notched.auxiliaryTopLeft = QRectF(0, 950, 662, 32);
    EXPECT_EQ(Geo::notchRect(notched), std::nullopt) << "only the left area";

    notched.auxiliaryTopRight = QRectF(850, 950, 662, 32);
    // The notch is the gap between the side areas: from 662 to 850 is 188 wide, and it is as high
    // as the safe area of 32.
    EXPECT_EQ(Geo::notchRect(notched), QRectF(662, 950, 188, 32));
}

TEST(Geo, BottomEdgeRisesOnlyForAPanelAtTheBottom) {
    struct Row {
        const char* name;
        QRectF visible;
        double edge;
    } rows[] = {
        {"bottom panel", {0, 60, 1440, 816}, 60},
        {"left panel", {60, 0, 1380, 876}, 0},
        {"right panel", {0, 0, 1380, 876}, 0},
        {"one point is not a panel", {0, 1, 1440, 875}, 0},
        {"just over one point", {0, 1.5, 1440, 874.5}, 1.5},
    };
    // The edge is the visible frame's bottom when it is more than one point above the screen's
    // own. Panels at the sides leave the bottom where it is.
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(Geo::bottomEdge(makeScreen({0, 0, 1440, 900}, r.visible)), r.edge)
            << r.name;
    }
    // A screen above the primary one keeps its own coordinates.
    EXPECT_DOUBLE_EQ(Geo::bottomEdge(makeScreen({0, 900, 1920, 1080}, {0, 948, 1920, 1032})), 948);
}

TEST(Geo, ReadingPointCentresTheCardUnderTheAnchorWithinTheVisibleFrame) {
    FakeDesktop desktop({laptop()});
    struct Row {
        const char* name;
        Screen screen;
        std::optional<QPointF> anchor;
        QPointF point;
    } rows[] = {
        {"fallback anchor (x 1240) is clamped to right - 204", laptop(), std::nullopt, {1236, 725}},
        {"anchor in the middle stays", laptop(), QPointF(700, 890), {700, 725}},
        {"anchor at the left is clamped to left + 204", laptop(), QPointF(30, 890), {204, 725}},
        {"narrower than 408: the upper bound wins",
         makeScreen({0, 0, 400, 300}, {0, 0, 400, 276}),
         QPointF(100, 290),
         {196, 125}},
        {"a second screen gives local coordinates",
         makeScreen({1440, 100, 1920, 1080}, {1440, 100, 1920, 1056}),
         QPointF(2000, 1170),
         {560, 905}},
    };
    // The x is the anchor's, held 204 from either side, and the y is 151 below the visible top:
    // 876 - 151 = 725. In the narrow row the bounds cross, 204 against 400 - 204 = 196, and 196 is
    // used. On the second screen 2000 - 1440 = 560 and 1156 - 151 - 100 = 905.
    for (const Row& r : rows) {
        // Each row sets or clears the anchor, so none inherits the one before it.
        if (r.anchor)
            Geo::menuBarAnchor() = *r.anchor;
        else
            Geo::menuBarAnchor().reset();
        EXPECT_EQ(Geo::readingPoint(r.screen, NoteCardView::size()), r.point) << r.name;
    }
}

TEST(Geo, AReadingCardOpensInsideTheScreenAndBesideTheHomeWindow) {
    FakeDesktop desktop({laptop()});
    // A reading card's window about the card's centre: 230 pt either side,
    // 281 below and 149 above.
    const QRectF reach(-230, -281, 460, 430);
    struct Row {
        const char* name;
        Screen screen;
        double anchorX;
        std::optional<QRectF> home;
        QPointF point;
    } rows[] = {
        {"no home window: under the heart, the whole window inside",
         laptop(),
         1240,
         std::nullopt,
         {1210, 725}},
        {"home window under the heart: to its left",
         laptop(),
         1240,
         QRectF(712, 250, 720, 620),
         {470, 725}},
        {"home window at the left: to its right",
         laptop(),
         300,
         QRectF(8, 250, 720, 620),
         {970, 725}},
        {"a home window away from the card moves nothing",
         laptop(),
         1240,
         QRectF(8, 8, 300, 200),
         {1210, 725}},
        {"no room beside, under or above: where it covers least",
         makeScreen({0, 0, 1024, 768}, {0, 0, 1024, 744}),
         900,
         QRectF(296, 118, 720, 620),
         {230, 593}},
    };
    // With no home window, x is held at 1440 - 230 = 1210. Beside a home window a gap of 12 is
    // kept: 712 - 12 - 230 = 470 on its left, 728 + 12 + 230 = 970 on its right. On the small
    // screen neither side has 460 free, so the card goes to the left limit of 230 and covers 164
    // of the home window's width.
    for (const Row& r : rows) {
        Geo::menuBarAnchor() = QPointF(r.anchorX, r.screen.frame.height() - 12);
        // The hook captures its own copy of the row's rectangle, and an empty optional means there
        // is nothing to avoid.
        Geo::keepClear() = [home = r.home] { return home; };
        const QPointF p = Geo::readingPoint(r.screen, NoteCardView::size(), reach);
        EXPECT_EQ(p, r.point) << r.name;
        // The point is local to the screen, so the frame's origin is added before comparing with
        // the visible frame. With y up, QRectF's topLeft is the corner with the smallest x and y,
        // the lower left on screen.
        const QRectF window = reach.translated(p + r.screen.frame.topLeft());
        EXPECT_TRUE(r.screen.visibleFrame.contains(window)) << r.name;
        // Leaves out the 1024-wide screen, where some overlap cannot be avoided.
        if (r.home && r.screen.frame.width() > 1300) {
            EXPECT_FALSE(window.intersects(*r.home)) << r.name;
        }
    }
    // Both are shared state, so they are cleared for whatever runs next.
    Geo::keepClear() = nullptr;
    Geo::menuBarAnchor().reset();
}

TEST(Geo, ScreensAreFoundByListOrderAndPointer) {
    Screen left = makeScreen({0, 0, 1440, 900}, {0, 0, 1440, 876}, "left");
    Screen right = makeScreen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, "right");
    FakeDesktop desktop({left, right});
    EXPECT_EQ(Geo::primary().name, "left");
    EXPECT_EQ(Geo::notchScreen(), std::nullopt);

    struct Row {
        QPointF pointer;
        const char* screen;
    } rows[] = {
        {{100, 100}, "left"},   {{1439.5, 10}, "left"},
        {{1440, 10}, "right"},  {{2000, 1080}, "right"},  // the top edge counts
        {{2000, 0}, "left"},                              // the bottom edge does not: primary
        {{5000, 5000}, "left"},                           // off every screen: primary
    };
    // A screen owns its left edge but not its right one, and its top edge but not its bottom one.
    // So x = 1440 belongs to the right screen, and a pointer at y = 0 to no screen, which falls
    // back to the primary.
    for (const Row& r : rows) {
        Screens::setFakeCursor(r.pointer);
        EXPECT_EQ(Geo::cursorScreen().name, r.screen) << r.pointer.x() << "," << r.pointer.y();
    }

    // Changes the local copy, which is why the fake list has to be set again before Geo can see
    // it. A safe area is enough to be the notch screen, while notchRect also needs both side
    // areas.
    right.safeAreaTop = 32;
    Screens::setFake(QList<Screen>{left, right});
    ASSERT_TRUE(Geo::notchScreen());
    EXPECT_EQ(Geo::notchScreen()->name, "right");
}

TEST(Geo, PrimaryWithoutAnyScreenIsAStandIn) {
    // An empty list stands for a desktop that reports no screens, and callers still get a usable
    // frame from primary().
    FakeDesktop desktop({});
    const Screen s = Geo::primary();
    EXPECT_EQ(s.frame, QRectF(0, 0, 1440, 900));
    EXPECT_DOUBLE_EQ(Geo::menuBarHeight(s), 24);
}

namespace {

// The defaults describe an ordinary window. Layer 0 is required to qualify, while a missing alpha
// counts as opaque.
WindowEntry window(qint64 pid, QRectF bounds, std::optional<int> layer = 0,
                   std::optional<double> alpha = std::nullopt) {
    return WindowEntry{layer, pid, bounds, alpha};
}

}  // namespace

TEST(Geo, FrontWindowSkipsOwnTinyTransparentAndLayeredWindows) {
    FakeDesktop desktop({laptop()});
    const qint64 own = WindowList::ownPid();
    const QRectF big(100, 50, 800, 600);       // top-left coordinates
    // The window list measures y from the top of the screen, so the expected frames are flipped
    // against the height of 900.
    const QRectF flipped(100, 250, 800, 600);  // 900 - (50 + 600)

    struct Row {
        const char* name;
        QList<WindowEntry> windows;
        std::optional<qint64> frontmost;
        std::optional<QRectF> frame;
    } rows[] = {
        {"an ordinary window, flipped to y up", {window(42, big)}, 42, flipped},
        {"own windows are skipped", {window(own, big)}, own, std::nullopt},
        {"narrower than 300", {window(42, {0, 0, 299, 600})}, 42, std::nullopt},
        {"lower than 200", {window(42, {0, 0, 800, 199})}, 42, std::nullopt},
        {"300 x 200 is enough", {window(42, {0, 0, 300, 200})}, 42, QRectF(0, 700, 300, 200)},
        {"nearly transparent", {window(42, big, 0, 0.05)}, 42, std::nullopt},
        {"alpha 0.1 passes", {window(42, big, 0, 0.1)}, 42, flipped},
        {"raised layer", {window(42, big, 3)}, 42, std::nullopt},
        {"missing layer", {window(42, big, std::nullopt)}, 42, std::nullopt},
        {"missing owner", {WindowEntry{0, std::nullopt, big, {}}}, 42, std::nullopt},
        {"missing bounds", {WindowEntry{0, 42, std::nullopt, {}}}, 42, std::nullopt},
        {"the frontmost application's window wins over one in front of it",
         {window(7, {0, 0, 400, 300}), window(42, big)},
         42,
         flipped},
        {"else the front-most qualifying window of any application",
         {window(own, {0, 0, 1000, 800}), window(7, {0, 0, 400, 300}), window(8, big)},
         42,
         QRectF(0, 600, 400, 300)},
        {"no frontmost application", {window(7, big)}, std::nullopt, flipped},
    };
    // Sizes of 300 by 200 and an alpha of 0.1 just qualify. The frontmost application's windows
    // are tried first, even behind others; if none qualifies, the first one in list order does, as
    // with application 7 ahead of 8.
    for (const Row& r : rows) {
        WindowList::setFake(WindowListing{r.windows, r.frontmost});
        EXPECT_EQ(Geo::frontWindowFrame(), r.frame) << r.name;
    }
    // An empty optional means the list could not be had, which is different from a list without
    // windows.
    WindowList::setFake(std::optional<WindowListing>());
    EXPECT_EQ(Geo::frontWindowFrame(), std::nullopt) << "no list";
}
