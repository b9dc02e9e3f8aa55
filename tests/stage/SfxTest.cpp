#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/SoundPlayer.h"
#include "stage/Sfx.h"
#include "support/TestEnv.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A play that lasts until told otherwise.
struct FakePlay : SoundPlay {
    QString name;
    float volume = -1;
    bool done = false;
    void start(float v) override { volume = v; }
    bool finished() const override { return done; }
};

struct SfxTest : testing::Test {
    std::vector<std::shared_ptr<FakePlay>> plays;
    SfxTest() {
        SoundPlayer::setFactoryForTesting(
            [this](const QString& name) -> std::shared_ptr<SoundPlay> {
                if (!SoundPlayer::has(name)) return nullptr;
                auto play = std::make_shared<FakePlay>();
                play->name = name;
                plays.push_back(play);
                return play;
            });
        Sfx::nightMuted() = [] { return false; };
    }
    ~SfxTest() override {
        for (auto& p : plays) p->done = true;
        Sfx::liveCount();
        SoundPlayer::setFactoryForTesting(std::nullopt);
        Sfx::enabled() = true;
        Sfx::nightMuted() = Sfx::defaultNightMuted;
    }
};

}  // namespace

TEST_F(SfxTest, PlaysOfOneSoundOverlap) {
    Sfx::play("Pop");
    Sfx::play("Pop", 0.35f);
    ASSERT_EQ(plays.size(), 2u) << "a fresh play each time";
    EXPECT_FLOAT_EQ(plays[0]->volume, 0.5f);
    EXPECT_FLOAT_EQ(plays[1]->volume, 0.35f);
    EXPECT_EQ(Sfx::liveCount(), 2) << "both still sounding";
    plays[0]->done = true;
    EXPECT_EQ(Sfx::liveCount(), 1) << "finished plays are let go";
}

TEST_F(SfxTest, SwitchedOffOrMutedPlaysNothing) {
    Sfx::enabled() = false;
    Sfx::play("Tink");
    EXPECT_TRUE(plays.empty());

    Sfx::enabled() = true;
    Sfx::nightMuted() = [] { return true; };
    Sfx::play("Tink");
    EXPECT_TRUE(plays.empty());

    Sfx::nightMuted() = [] { return false; };
    Sfx::play("Tink");
    Sfx::play("Meow");  // no such sound
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]->name, "Tink");
}

TEST(SfxNight, QuietFromElevenAtNightToEightInTheMorningUnlessSwitchedOff) {
    struct Row {
        int hour, minute;
        bool setting;
        bool muted;
    } rows[] = {
        {22, 59, true, false}, {23, 0, true, true}, {2, 0, true, true},
        {7, 59, true, true},   {8, 0, true, false}, {23, 30, false, false},
    };
    for (const Row& r : rows) {
        // The test time zone is Europe/Istanbul.
        VirtualTime vt;
        RunLoop::useVirtualTime(
            QDateTime(QDate(2026, 3, 2), QTime(r.hour, r.minute), QTimeZone("Europe/Istanbul")));
        Settings::set("nightQuiet", r.setting);
        EXPECT_EQ(Sfx::defaultNightMuted(), r.muted)
            << r.hour << ":" << r.minute << " " << r.setting;
    }
    Settings::remove("nightQuiet");
    EXPECT_TRUE(Settings::boolean("nightQuiet", true));
}
