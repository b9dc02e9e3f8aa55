/*
 * Checks where tip bubbles sit, when the two introduction bubbles come and go, and which part of a
 * bubble takes clicks. The layout is tested as plain arithmetic. The other tests run on a fake
 * desktop and a virtual clock, so time passes only through RunLoop::advance(). They find their
 * bubbles by comparing the live stage windows with a list taken beforehand.
 */
#include "app/Tips.h"
#include "keepsakes/StampMoment.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Goes depth first, a layer before its sublayers, and skips empty strings. Comparing the whole
// list therefore also shows that no other text is in the window.
QStringList texts(const Layer& layer) {
    QStringList found;
    if (!layer.string().isEmpty()) found << layer.string();
    for (const auto& sub : layer.sublayers()) found << texts(*sub);
    return found;
}

}  // namespace

TEST(Tips, BubblesStayInsideTheScreenWithTheTailTowardsTheTarget) {
    const Screen screen = laptop();  // 1440 x 900, visible top 876
    const double text = 200;
    // The bubble is 36 wider than its text: 200 + 36.
    const double w = 236;
    struct Row {
        const char* name;
        std::optional<QPointF> target;
        double left;
        // Measured from the bubble's left edge and kept 20 away from either end. For the target at
        // x = 1430 the bubble starts at 1440 - 8 - 236 = 1196 and the tail sits at 216, so at 1412
        // on the screen, short of the target.
        double tail;
    } rows[] = {
        {"centred under the target", QPointF(700, 888), 700 - w / 2, w / 2},
        {"10 pt from the right edge", QPointF(1430, 888), 1440 - 8 - w, w - 20},
        {"at the left edge", QPointF(3, 888), 8, 20},
        {"no target: centred under the top panel", std::nullopt, 720 - w / 2, w / 2},
    };
    for (const Row& r : rows) {
        const Tips::Layout l = Tips::layout(text, r.target, screen);
        EXPECT_DOUBLE_EQ(l.frame.left(), r.left) << r.name;
        EXPECT_DOUBLE_EQ(l.frame.width(), w) << r.name;
        EXPECT_DOUBLE_EQ(l.frame.height(), 60) << r.name;
        // Without a target the top of the visible area stands in for it: the bubble's top is 876 -
        // 14 = 862 and its y is 862 - 60 = 802.
        const double y = r.target ? r.target->y() : 876;
        // y up: the window's top edge is its largest y.
        EXPECT_DOUBLE_EQ(l.frame.y() + l.frame.height(), y - 14)
            << r.name << ": 14 pt under the target";
        EXPECT_DOUBLE_EQ(l.tailX, r.tail) << r.name;
    }
    // Narrower than the bubble: the right edge wins.
    const Tips::Layout narrow =
        Tips::layout(text, QPointF(50, 300), makeScreen({0, 0, 100, 400}, {0, 0, 100, 376}));
    // 100 - 8 = 92, which puts the left edge at 92 - 236 = -144, off the screen.
    EXPECT_DOUBLE_EQ(narrow.frame.right(), 92);
}

// The stage windows opened since `before`: earlier tests of this process
// leave windows of their own (the shared edge badge).
static QList<StageWindow*> opened(const QList<StageWindow*>& before) {
    QList<StageWindow*> fresh;
    for (StageWindow* w : StageWindow::live()) {
        if (!before.contains(w)) fresh.append(w);
    }
    return fresh;
}

TEST(Tips, TheFirstLaunchShowsTwoBubblesOnceThatFadeAndGo) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Settings::remove("introShown");
    StampMoment::menuBarAnchor() = QPointF(1300, 888);

    const QList<StageWindow*> before = StageWindow::live();
    Tips::showIntroIfNeeded();
    QList<StageWindow*> shown = opened(before);
    ASSERT_EQ(shown.size(), 1);
    StageWindow* first = shown[0];
    const QString heart = "Kalbe tıkla: ona kalp, not ya da \"yoldayım\" gönder ❤️";
    EXPECT_EQ(texts(*first->root()), QStringList{heart});
    // The expected width is measured with the bubble's own font, so the test holds whatever font
    // the machine supplies.
    const double width = QFontMetricsF(Tips::font()).horizontalAdvance(heart);
    EXPECT_EQ(first->frame(), Tips::layout(width, QPointF(1300, 888), laptop()).frame)
        << "under the heart";
    EXPECT_EQ(first->level(), WindowLevel::aboveMenuBar);

    RunLoop::advance(Tips::kFadeAfter + 0.3);
    for (const auto& layer : first->root()->sublayers()) EXPECT_DOUBLE_EQ(layer->opacity(), 0);
    // Together with the step before, this brings the clock to kGoneAfter + 0.01.
    RunLoop::advance(Tips::kGoneAfter - Tips::kFadeAfter - 0.3 + 0.01);
    // Only the pointer's value is compared; the window must not be used through it any more.
    EXPECT_FALSE(StageWindow::live().contains(first)) << "gone 5.4 s after it came";

    // The clock now stands 0.01 past kSecondAfter, so the second bubble has just come.
    RunLoop::advance(Tips::kSecondAfter - Tips::kGoneAfter);
    shown = opened(before);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(texts(*shown[0]->root()),
              QStringList{
                  "Ondan bir şey gelince karakteri getirir: ❤️ Sevdim ya da ✍️ Cevapla"});
    EXPECT_DOUBLE_EQ(shown[0]->frame().center().x(), 720) << "centred";
    RunLoop::advance(Tips::kGoneAfter + 0.01);
    EXPECT_TRUE(opened(before).isEmpty());

    EXPECT_TRUE(Settings::boolean("introShown"));
    Tips::showIntroIfNeeded();
    EXPECT_TRUE(opened(before).isEmpty()) << "the next launch shows none";
}

TEST(Tips, OnlyTheBodyTakesClicksAndAClickClosesTheBubble) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    const QList<StageWindow*> before = StageWindow::live();
    Tips::bubble("Merhaba", QPointF(700, 888), laptop());
    ASSERT_EQ(opened(before).size(), 1);
    StageWindow* bubble = opened(before)[0];
    StageView& view = bubble->stageView();
    const double w = bubble->frame().width();
    // y grows upwards and the bubble hangs below its target, so in a window 60 high the tail is at
    // the top: 25 falls in the body, 55 in the tail.
    EXPECT_TRUE(view.hitTest(QPointF(w / 2, 25)));
    EXPECT_FALSE(view.hitTest(QPointF(w / 2, 55))) << "the tail lets clicks through";
    ASSERT_TRUE(view.onClick);
    view.onClick(QPointF(w / 2, 25));
    EXPECT_TRUE(opened(before).isEmpty());
    // Runs the clock past the moment when the bubble would have gone by itself, so whatever is
    // still scheduled for it has to cope with a window already closed by the click.
    RunLoop::advance(6);
}
