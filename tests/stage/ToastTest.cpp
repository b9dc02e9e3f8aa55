/*
 * Checks where a toast is placed and how long it stays. Placement is a calculation on the text's
 * measured size, the wanted point, the screen and the window to keep clear of, so it is tested
 * without showing anything. The lifetime test uses virtual time and follows the one current toast
 * through its replacement and its end.
 */
#include "platform/RunLoop.h"
#include "stage/Effects.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every text shown in a layer tree.
QStringList texts(const Layer& layer) {
    QStringList found;
    if (!layer.string().isEmpty()) found << layer.string();
    for (const auto& sub : layer.sublayers()) found << texts(*sub);
    return found;
}

}  // namespace

TEST(Toast, FrameIsClampedIntoTheScreen) {
    const Screen screen = laptop();  // visible top 876
    const QString text = "Gönderildi";
    const QSizeF m = Effects::measure(text);
    // The toast is the measured text, rounded up to whole points, plus 40 across and 44 up. The
    // expected origins are built from the same numbers, so they hold for whatever font is in use.
    const double w = std::ceil(m.width()) + 40, h = std::ceil(m.height()) + 44;

    struct Row {
        const char* name;
        QPointF above;
        QPointF origin;
    } rows[] = {
        {"centred above the point", {700, 500}, {700 - w / 2, 500}},
        {"at the right edge: 8 pt inside", {1438, 500}, {1440 - w - 8, 500}},
        {"at the left edge: 8 pt inside", {2, 500}, {8, 500}},
        {"at the top: ends at the visible top", {700, 899}, {700 - w / 2, 876 - h}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Toast::frameFor(text, r.above, screen), QRectF(r.origin, QSizeF(w, h))) << r.name;
    }

    // Wider than its screen: the right-hand clamp wins.
    const Screen narrow = makeScreen({0, 0, 60, 400}, {0, 0, 60, 376});
    const QRectF wide = Toast::frameFor(text, {30, 100}, narrow);
    // The right edge ends at 60 - 8 = 52, and the toast runs off the left side instead.
    EXPECT_DOUBLE_EQ(wide.right(), 52);
}

// With the home window open, a toast that would cover it (its sidebar on
// the left) stands beside it at the same height, else below it.
TEST(Toast, StandsBesideTheWindowItKeepsClearOf) {
    const Screen screen = laptop();
    const QString text = "Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳";
    const QSizeF m = Effects::measure(text);
    const double w = std::ceil(m.width()) + 40, h = std::ceil(m.height()) + 44;
    // The toast is centred on x = 720 with its lower edge at 759. The first three windows reach
    // from y = 400 to 876 and cover that spot.
    const QPointF above(720, 759);
    struct Row {
        const char* name;
        QRectF window;
        QPointF origin;
    } rows[] = {
        {"right of the point: to its left", {640, 400, 760, 476}, {640 - 8 - w, 759}},
        {"left of the point: to its right", {40, 400, 760, 476}, {808, 759}},
        {"no room beside it: below", {20, 400, 1400, 476}, {720 - w / 2, 400 - 8 - h}},
        {"clear of it: where asked", {20, 100, 300, 200}, {720 - w / 2, 759}},
    };
    for (const Row& r : rows) {
        // The callback holds a reference to this row, so it is set again on each pass and cleared
        // after the loop. Left in place, it would refer to a row that is gone and would also
        // affect later tests.
        Toast::keepClear() = [&r] { return std::optional<QRectF>(r.window); };
        const QRectF frame = Toast::frameFor(text, above, screen);
        EXPECT_EQ(frame, QRectF(r.origin, QSizeF(w, h))) << r.name;
        EXPECT_FALSE(frame.intersects(r.window)) << r.name;
    }
    Toast::keepClear() = nullptr;
}

TEST(Toast, ANewToastReplacesTheOldOneAndKeepsItsFullTwoSeconds) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Toast::show("birinci", {700, 500}, laptop());
    StageWindow* first = Toast::current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->level(), WindowLevel::aboveMenuBar);
    EXPECT_FALSE(first->isClickable());
    EXPECT_EQ(texts(*first->root()), QStringList{"birinci"});

    RunLoop::advance(1.5);
    Toast::show("ikinci", {700, 500}, laptop());
    StageWindow* second = Toast::current();
    ASSERT_NE(second, first);
    EXPECT_FALSE(first->isVisible()) << "the old toast goes at once";
    EXPECT_EQ(texts(*second->root()), QStringList{"ikinci"});

    // The first toast was due to end at 2.0 s and the clock is now at 2.1 s, so its timer must not
    // close the second one. That one was shown at 1.5 s and ends at 3.5 s: still there at 3.49 s,
    // gone at 3.51 s.
    RunLoop::advance(0.6);  // the first toast's timer has fired
    EXPECT_EQ(Toast::current(), second);
    EXPECT_TRUE(second->isVisible());
    RunLoop::advance(1.39);
    EXPECT_TRUE(second->isVisible());
    RunLoop::advance(0.02);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(Toast::current(), nullptr);
}
