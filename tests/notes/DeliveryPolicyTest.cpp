/*
 * Checks how a note's delivery is chosen between full and quick. The choice draws on the stored
 * animation style, the note's kind, the power state and the time of the last full delivery, which
 * recordFull() writes to the settings. Since settings outlast a single test, each test holds a
 * guard that clears the keys and installs a fake power profile.
 */
#include "notes/DeliveryPolicy.h"
#include "platform/PowerProfile.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

using Style = DeliveryPolicy::Style;

// Guard for one test or table row: a fake power profile that the test can switch, and no stored
// style or delivery time at the start.
struct Clean {
    std::shared_ptr<FakePowerProfile> power = std::make_shared<FakePowerProfile>();
    Clean() {
        PowerProfile::use(power);
        for (const char* key : {"animationStyle", "lastFull.partner", "lastFull.mine"}) {
            // Removed both under the current profile's prefix and bare, since the style is stored
            // without a prefix and the delivery times with one.
            Settings::remove(Storage::key(key));
            Settings::remove(key);
        }
    }
    ~Clean() {
        PowerProfile::use(nullptr);
        Settings::remove("animationStyle");
        Settings::remove(Storage::key("lastFull.partner"));
    }
};

Reminder note(Reminder::Kind kind = Reminder::Kind::partner) {
    return Reminder{.kind = kind, .text = "Not", .due = RunLoop::now()};
}

}  // namespace

TEST(DeliveryPolicy, AnimationStyleIsStoredByItsRawValueAndBalancedByDefault) {
    Clean clean;
    EXPECT_EQ(DeliveryPolicy::animation(), AnimationStyle::balanced);
    // A stored text that matches no style reads as the default.
    Settings::set("animationStyle", "Gösteriş");
    EXPECT_EQ(DeliveryPolicy::animation(), AnimationStyle::balanced);
    for (AnimationStyle style : AnimationStyles::all()) {
        DeliveryPolicy::setAnimation(style);
        EXPECT_EQ(Settings::string("animationStyle"), AnimationStyles::rawValue(style));
        EXPECT_EQ(DeliveryPolicy::animation(), style);
    }
    EXPECT_EQ(AnimationStyles::all(),
              (QList<AnimationStyle>{AnimationStyle::show, AnimationStyle::balanced,
                                     AnimationStyle::simple}));
    EXPECT_EQ(AnimationStyles::title(AnimationStyle::simple), "Sadece gerektiğinde");
}

TEST(DeliveryPolicy, StyleFollowsKindAnimationPowerAndTheLastFullDelivery) {
    struct Row {
        const char* name;
        std::optional<AnimationStyle> animation;  // none: not stored
        Reminder::Kind kind;
        bool lowPower;
        // Empty means that no full delivery was recorded.
        std::optional<double> lastFullAgo;  // seconds
        Style expected;
    };
    using K = Reminder::Kind;
    const auto show = AnimationStyle::show, balanced = AnimationStyle::balanced,
               simple = AnimationStyle::simple;
    // In the balanced style the pause must be longer than 7200 s: at exactly 7200 the note is
    // still quick, at 7201 it is full. The show style has no pause, but low power overrides it.
    const Row rows[] = {
        {"balanced by default, first note", {}, K::partner, false, {}, Style::full},
        {"balanced, full an hour ago", balanced, K::partner, false, 3600, Style::quick},
        {"balanced, full exactly 7200 s ago", balanced, K::partner, false, 7200, Style::quick},
        {"balanced, full 7201 s ago", balanced, K::partner, false, 7201, Style::full},
        {"show, full a minute ago", show, K::partner, false, 60, Style::full},
        {"simple, never full", simple, K::partner, false, {}, Style::quick},
        {"own note", show, K::mine, false, {}, Style::quick},
        {"calendar notice", balanced, K::calendar, false, {}, Style::quick},
        {"low power beats show", show, K::partner, true, {}, Style::quick},
        {"low power beats balanced", balanced, K::partner, true, {}, Style::quick},
    };
    for (const Row& row : rows) {
        VirtualTime vt;
        // Made anew for each row, so a delivery recorded by one row cannot make the next one
        // quick.
        Clean clean;
        clean.power->lowPower = row.lowPower;
        if (row.animation) DeliveryPolicy::setAnimation(*row.animation);
        if (row.lastFullAgo) {
            // Records the delivery at the current virtual time, then lets the clock run so that it
            // is as old as the row asks.
            DeliveryPolicy::recordFull(row.kind);
            RunLoop::advance(*row.lastFullAgo);
        }
        EXPECT_EQ(DeliveryPolicy::style(note(row.kind)), row.expected) << row.name;
    }
}

TEST(DeliveryPolicy, TheLastFullDeliveryIsKeptPerKindUnderTheProfile) {
    VirtualTime vt;
    Clean clean;
    Storage::prefix() = "test.";
    DeliveryPolicy::recordFull(Reminder::Kind::partner);
    EXPECT_TRUE(Settings::date("test.lastFull.partner"));
    EXPECT_FALSE(Settings::contains("lastFull.partner"));
    EXPECT_EQ(DeliveryPolicy::style(note()), Style::quick);
    // Reset before the guard ends, because its destructor builds keys from the prefix in force at
    // that moment. The key written under "test." is therefore removed by hand below.
    Storage::prefix() = "";
    EXPECT_EQ(DeliveryPolicy::style(note()), Style::full);  // the real profile had none
    Settings::remove("test.lastFull.partner");
}
