/*
 * Checks when Sfx plays a sound, at what volume, and how long it holds on to the play. The fixture
 * has SoundPlayer hand out fakes, which it also keeps in `plays`, and sets the clock through `at`.
 * A fake goes on sounding until a test sets `done`, so overlap does not depend on time.
 */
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

// Sounds through fakes, at a chosen local time (the test zone is Europe/Istanbul).
struct SfxTest : testing::Test {
    std::vector<std::shared_ptr<FakePlay>> plays;
    SfxTest() {
        SoundPlayer::setFactoryForTesting(
            [this](const QString& name) -> std::shared_ptr<SoundPlay> {
                // An unknown name adds nothing to `plays`, so the tests can tell it from a real
                // play by the count.
                if (!SoundPlayer::has(name)) return nullptr;
                auto play = std::make_shared<FakePlay>();
                play->name = name;
                plays.push_back(play);
                return play;
            });
        // Noon lies outside the quiet hours, so tests that set no time of their own are not
        // silenced.
        at(12, 0);
    }
    ~SfxTest() override {
        // The plays are marked finished first, so that liveCount() then lets them go and none is
        // counted in the next test.
        for (auto& p : plays) p->done = true;
        Sfx::liveCount();
        SoundPlayer::setFactoryForTesting(std::nullopt);
        Sfx::enabled() = true;
        Settings::remove("nightQuiet");
        RunLoop::useRealTime();
    }
    void at(int hour, int minute) {
        RunLoop::useVirtualTime(
            QDateTime(QDate(2026, 3, 2), QTime(hour, minute), QTimeZone("Europe/Istanbul")));
    }
};

}  // namespace

TEST_F(SfxTest, PlaysOfOneSoundOverlap) {
    Sfx::play("Pop");
    Sfx::play("Pop", 0.35f);
    ASSERT_EQ(plays.size(), 2u) << "a fresh play each time";
    // 0.5 is the volume when the caller gives none.
    EXPECT_FLOAT_EQ(plays[0]->volume, 0.5f);
    EXPECT_FLOAT_EQ(plays[1]->volume, 0.35f);
    EXPECT_EQ(Sfx::liveCount(), 2) << "both still sounding";
    plays[0]->done = true;
    EXPECT_EQ(Sfx::liveCount(), 1) << "finished plays are let go";
}

TEST_F(SfxTest, SwitchedOffOrUnknownPlaysNothing) {
    Sfx::enabled() = false;
    Sfx::play("Tink");
    EXPECT_TRUE(plays.empty());

    Sfx::enabled() = true;
    Sfx::play("Meow");  // no such sound
    Sfx::play("Tink");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]->name, "Tink");
}

TEST_F(SfxTest, NightQuietSilencesFromElevenToEightUnlessSwitchedOff) {
    struct Row {
        int hour, minute;
        bool nightQuiet;
        bool plays;
    } rows[] = {
        {22, 59, true, true}, {23, 0, true, false}, {2, 0, true, false},
        {7, 59, true, false}, {8, 0, true, true},   {23, 30, false, true},
    };
    for (const Row& r : rows) {
        at(r.hour, r.minute);
        Settings::set("nightQuiet", r.nightQuiet);
        // `plays` grows across the rows, so each row compares with the count just before its own
        // call.
        const size_t before = plays.size();
        Sfx::play("Purr");
        EXPECT_EQ(plays.size() > before, r.plays)
            << r.hour << ":" << r.minute << " " << r.nightQuiet;
    }
}
