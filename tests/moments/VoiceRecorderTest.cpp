/*
 * Checks the recorder and the player below the panel: where takes are stored, how long they must
 * and may be, and when their files are deleted. A shared script plays the microphone; record()
 * moves its time along with the virtual clock, so the recorder's sampling runs as if audio were
 * coming in. A take belongs to its recorder and is deleted with it, which is why several tests
 * build recorders in inner scopes and look at the folder afterwards. The player test steers a fake
 * in the same way and listens for the signal that a file has ended.
 */
#include "moments/VoicePlayer.h"
#include "moments/VoiceRecorder.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A recorder without a microphone: the test says how long the take runs.
class VoiceRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each recorder made here shares the test's script, which also receives the path and the
        // limit the recorder passes on.
        AudioRecorder::useFactory([s = script] { return std::make_unique<FakeAudioRecorder>(s); });
    }
    void TearDown() override { AudioRecorder::useFactory(nullptr); }

    // Lets the take run for `seconds` of audio on virtual time.
    void record(double seconds) {
        // Stepping by the recorder's own interval lets one sample follow each change of the time,
        // even if that interval is changed later.
        const double step = VoiceRecorder::kSampleSeconds;
        const int steps = int(std::ceil(seconds / step - 1e-9));
        for (int i = 1; i <= steps; ++i) {
            // The last step lands on `seconds` itself, so a take of 1.0 s is not judged too short
            // through a summed rounding error.
            script->time = i == steps ? seconds : i * step;
            RunLoop::advance(step);
        }
    }
    QStringList takes() const { return QDir(VoiceRecorder::takesFolder()).entryList(QDir::Files); }

    VirtualTime time;
    std::shared_ptr<FakeAudioRecorder::Script> script =
        std::make_shared<FakeAudioRecorder::Script>();
};

}  // namespace

TEST_F(VoiceRecorderTest, TakesGoToAPrivateFolderOfTheUserNotTheSharedTemporaryOne) {
    VoiceRecorder recorder;
    recorder.start();
    ASSERT_TRUE(recorder.recording());
    const QFileInfo file(script->path);
    EXPECT_EQ(file.absolutePath(), Storage::folder() + "/" + Storage::key("takes"));
    // The mask covers Qt's group bits (0x0070) and the bits for others (0x0007): nobody but the
    // owner may read, write or enter the folder.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & 0x0077, 0);
    EXPECT_TRUE(QRegularExpression("^voice-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.m4a$")
                    .match(file.fileName())
                    .hasMatch());
    // The limit of 30 s is also handed to the audio input, not only watched by the sampling.
    EXPECT_DOUBLE_EQ(script->limit, 30);
    recorder.stop();
}

TEST_F(VoiceRecorderTest, ATakeUnderOneSecondIsNoTakeAndItsFileIsDeleted) {
    struct Row {
        double seconds;
        bool kept;
    } rows[] = {{0.5, false}, {0.9, false}, {1.0, true}, {4.2, true}};
    // The limit is inclusive: 0.9 s is dropped and 1.0 s is kept. The recorder lives for one row
    // only, so the two kept takes are deleted as well by the time the folder is checked.
    for (const Row& r : rows) {
        VoiceRecorder recorder;
        recorder.start();
        record(r.seconds);
        EXPECT_NEAR(recorder.elapsed(), r.seconds, 1e-9);
        recorder.stop();
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(recorder.file().has_value(), r.kept) << r.seconds;
        EXPECT_EQ(recorder.tooShort(), !r.kept) << r.seconds;
        EXPECT_EQ(QFile::exists(script->path), r.kept) << r.seconds;
        if (r.kept) {
            EXPECT_EQ(recorder.data(), QByteArray("take"));
        }
    }
    EXPECT_TRUE(takes().isEmpty()) << "abandoned takes go with their recorder";
}

TEST_F(VoiceRecorderTest, ATakeLeftRunningEndsByItselfAtThirtySeconds) {
    VoiceRecorder recorder;
    QSignalSpy changes(&recorder, &VoiceRecorder::changed);
    recorder.start();
    // Runs a second past the limit and never calls stop(), so the recorder has to end the take
    // itself and keep it.
    record(31);
    EXPECT_FALSE(recorder.recording());
    ASSERT_TRUE(recorder.file());
    EXPECT_LE(recorder.elapsed(), 30);
    EXPECT_GE(recorder.elapsed(), 29.9);
    // More than 250 changes in 30 s can only come from the samples, not from the start and the end
    // alone.
    EXPECT_GT(changes.count(), 250);  // the panel follows every sample
}

TEST_F(VoiceRecorderTest, RecordingAgainDeletesTheOldTakeOnceTheNewOneMayStart) {
    VoiceRecorder recorder;
    recorder.start();
    record(2);
    recorder.stop();
    const QString old = *recorder.file();

    // The old take may go only once the new one is allowed to start. A start refused for want of
    // an input therefore leaves both the file and the recorder's path to it.
    script->input = false;  // no input: nothing may be lost
    recorder.start();
    EXPECT_TRUE(recorder.denied());
    EXPECT_EQ(recorder.file(), old);
    EXPECT_TRUE(QFile::exists(old));

    script->input = true;
    recorder.start();
    EXPECT_FALSE(recorder.denied());
    EXPECT_TRUE(recorder.recording());
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(recorder.file(), std::nullopt);

    recorder.discard();  // does not stop a take in progress
    EXPECT_TRUE(recorder.recording());
    recorder.stop();
}

TEST_F(VoiceRecorderTest, ARecorderThatCannotStartChangesNothingAndLeavesNoFile) {
    VoiceRecorder recorder;
    // An input that exists but fails to start is not a denial, so the two flags must not be mixed
    // up.
    script->startFails = true;
    recorder.start();
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(recorder.denied());
    EXPECT_TRUE(takes().isEmpty());
}

TEST_F(VoiceRecorderTest, ClosingWithATakeOrDuringOneDeletesIt) {
    // What a run that ended mid-take left behind goes with the next recorder.
    QFile left(VoiceRecorder::takesFolder() + "/voice-LEFT.m4a");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    { VoiceRecorder recorder; }
    // Building a recorder is enough to sweep the folder; no take has to be started.
    EXPECT_FALSE(left.exists());

    {
        // First a finished take and then one still running: leaving the block destroys the
        // recorder, and both files have to be gone at the end.
        VoiceRecorder recorder;
        recorder.start();
        record(3);
        recorder.stop();
        ASSERT_TRUE(recorder.file());
    }
    {
        VoiceRecorder recorder;
        recorder.start();
        record(3);
    }
    EXPECT_TRUE(takes().isEmpty());
}

TEST(VoicePlayer, PlaysOneFileAtATimeAndReportsItsEnd) {
    VirtualTime time;
    auto script = std::make_shared<FakeAudioPlayer::Script>();
    AudioPlayer::useFactory([script] { return std::make_unique<FakeAudioPlayer>(script); });
    const QString a = TestEnv::home() + "/a.m4a", b = TestEnv::home() + "/b.m4a";
    // The files may be empty because the fake plays no sound, but they must exist: a missing path
    // is refused further down.
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The player is shared by the whole program, so the test leaves it silent and removes the
    // factory at the end.
    VoicePlayer& player = VoicePlayer::shared();
    QSignalSpy finished(&player, &VoicePlayer::finished);

    player.play(a);
    EXPECT_EQ(player.playing(), a);
    player.toggle(b);  // another file: the first stops
    EXPECT_EQ(player.playing(), b);
    EXPECT_EQ(script->playing, b);
    player.toggle(b);  // the same file: silence
    EXPECT_EQ(player.playing(), std::nullopt);
    EXPECT_TRUE(script->playing.isEmpty());

    player.play(a);
    // The old file is stopped even though the new one cannot be opened, so a failed play() ends in
    // silence rather than in the old sound.
    player.play(TestEnv::home() + "/missing.m4a");  // cannot open: silent, a stopped
    EXPECT_EQ(player.playing(), std::nullopt);
    EXPECT_TRUE(script->playing.isEmpty());

    player.play(b);
    script->finish(true);
    // The end is handled through pending work, so the player's state and the signal are checked
    // after that has run.
    RunLoop::runPending();
    EXPECT_EQ(player.playing(), std::nullopt);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toString(), b);

    player.play(a);
    script->finish(false);  // failed on the way: silent again, but no end to report
    RunLoop::runPending();
    EXPECT_EQ(player.playing(), std::nullopt);
    // The count stays at one from the earlier end: a listener is told of a file played to its end,
    // not of one that broke off.
    EXPECT_EQ(finished.count(), 1);
    AudioPlayer::useFactory(nullptr);
}
