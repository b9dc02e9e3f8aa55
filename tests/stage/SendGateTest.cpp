#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

QStringList texts(const Layer& layer) {
    QStringList found;
    if (!layer.string().isEmpty()) found << layer.string();
    for (const auto& sub : layer.sublayers()) found << texts(*sub);
    return found;
}

// The text of the toast now shown, or "" when none is.
QString toastText() {
    StageWindow* toast = Toast::current();
    if (!toast || !toast->isVisible()) return "";
    return texts(*toast->root()).join("|");
}

// What quitting and reopening leaves of the gate: the settings, not the run's memory.
void restart() {
    Services::get<SendGate::Memory>() = SendGate::Memory{};
}

struct GateTest : testing::Test {
    VirtualTime vt;
    FakeDesktop desktop{{laptop()}};
    GateTest() { SendGate::resetForTesting(); }
    ~GateTest() override {
        RunLoop::advance(3);  // let the last toast go
        SendGate::resetForTesting();
    }
};

}  // namespace

TEST(SendGate, CooldownsPerKindIgnoreThePartnerPrefix) {
    struct Row {
        const char* kind;
        double seconds;
    } rows[] = {{"heart", 8},
                {"partner.heart", 8},
                {"onMyWay", 30},
                {"surprise", 30},
                {"partner.surprise", 30},
                {"missYou", 20},
                {"goodnight", 20},
                {"knock", 20},
                {"voice", 20},
                {"partner.partner.heart", 8},
                {"Heart", 20}};
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(SendGate::cooldown(r.kind), r.seconds) << r.kind;
}

TEST_F(GateTest, AKindPassesAgainWhenExactlyItsCooldownHasPassed) {
    struct Row {
        const char* kind;
        double cooldown;
    } rows[] = {{"heart", 8}, {"onMyWay", 30}, {"knock", 20}};
    for (const Row& r : rows) {
        EXPECT_TRUE(SendGate::allow(r.kind)) << r.kind;
        // Quarter seconds add up exactly on the virtual clock.
        RunLoop::advance(r.cooldown - 0.25);
        EXPECT_FALSE(SendGate::allow(r.kind)) << r.kind << " just before";
        RunLoop::advance(0.25);
        EXPECT_TRUE(SendGate::allow(r.kind)) << r.kind << " exactly at the cool-down";
    }
}

TEST_F(GateTest, RefusalShowsTheSecondsLeftAtMostEveryTwoSeconds) {
    ASSERT_TRUE(SendGate::allow("heart"));
    RunLoop::advance(3.2);
    EXPECT_FALSE(SendGate::allow("heart"));
    EXPECT_EQ(toastText(), "Az önce gönderdin 💕 5 sn sonra tekrar") << "8 - 3.2 = 4.8: 4 + 1";

    // A refused attempt within 2 s of that toast shows none; one after does.
    StageWindow* first = Toast::current();
    RunLoop::advance(1.9);
    EXPECT_FALSE(SendGate::allow("heart"));
    EXPECT_EQ(Toast::current(), first) << "no new toast within 2 s";
    RunLoop::advance(0.2);  // 5.3 s after the send, 2.1 s after the toast
    EXPECT_FALSE(SendGate::allow("heart"));
    EXPECT_NE(Toast::current(), first);
    EXPECT_EQ(toastText(), "Az önce gönderdin 💕 3 sn sonra tekrar");

    // A refusal never restarts the cool-down.
    RunLoop::advance(2.8);  // 8.1 s after the send
    EXPECT_TRUE(SendGate::allow("heart"));
}

TEST_F(GateTest, PartnerKindsKeepTheirOwnClock) {
    EXPECT_TRUE(SendGate::allow("heart"));
    EXPECT_TRUE(SendGate::allow("partner.heart"));
    EXPECT_FALSE(SendGate::allow("heart"));
    EXPECT_FALSE(SendGate::allow("partner.heart"));
    EXPECT_TRUE(SendGate::allow("knock")) << "kinds do not share a clock";
}

TEST_F(GateTest, OwnSendsCoolDownAcrossARestartAndPartnerPanelSendsDoNot) {
    ASSERT_TRUE(SendGate::allow("heart"));
    ASSERT_TRUE(SendGate::allow("partner.heart"));
    RunLoop::advance(5.5);
    restart();
    EXPECT_FALSE(SendGate::allow("heart")) << "the restart started the cool-down over";
    EXPECT_EQ(toastText(), "Az önce gönderdin 💕 3 sn sonra tekrar") << "8 - 5.5 = 2.5: 2 + 1";
    EXPECT_TRUE(SendGate::allow("partner.heart")) << "the partner panel's clock is the run's";
    RunLoop::advance(2.5);
    restart();
    EXPECT_TRUE(SendGate::allow("heart")) << "a cool-down after the send";
}

TEST_F(GateTest, ASendStoredAfterNowHoldsItsKindOneCooldownAtMost) {
    // The clock was set back an hour since the last knock.
    Settings::set(SendGate::storedKey("knock"), RunLoop::now().addSecs(3600));
    restart();
    EXPECT_FALSE(SendGate::allow("knock"));
    RunLoop::advance(19.75);
    EXPECT_FALSE(SendGate::allow("knock"));
    RunLoop::advance(0.25);
    restart();  // the wait counts from the first look, not again from each launch
    EXPECT_TRUE(SendGate::allow("knock")) << "one cool-down after the clock went back";
}

TEST_F(GateTest, WarningStandsUnderTheMenuBarAnchorOrTheTopMiddle) {
    SendGate::allow("knock");
    SendGate::allow("knock");
    ASSERT_TRUE(Toast::current());
    // Without an anchor: above the middle of the screen, 90 pt below its top.
    const QRectF noAnchor = Toast::current()->frame();
    EXPECT_DOUBLE_EQ(noAnchor.center().x(), 720);
    EXPECT_DOUBLE_EQ(noAnchor.y(), 810);

    RunLoop::advance(2.5);
    Geo::menuBarAnchor() = QPointF(1000, 700);
    SendGate::allow("knock");
    const QRectF anchored = Toast::current()->frame();
    EXPECT_DOUBLE_EQ(anchored.center().x(), 1000);
    EXPECT_DOUBLE_EQ(anchored.y(), 630) << "70 pt below the anchor";
}
