/*
 * Drives the voice panel through its static calls, from the press on record to the send, with a
 * scripted microphone and player in place of real audio. The tests set the microphone's time and
 * then advance virtual time, so that the panel's sampling sees the audio grow. What a take came to
 * is read from the recorder, the cloud queue, the history, the visible labels and the takes
 * folder. The panel and its recorder are deleted through deferred events, so the folder is checked
 * only after those have been delivered.
 */
#include "cloud/CoupleCloud.h"
#include "moments/PanelFrame.h"
#include "moments/VoicePanel.h"
#include "moments/VoicePlayer.h"
#include "moments/VoiceRecorder.h"
#include "notes/Outbox.h"
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The panel with a fake microphone and player, and a cloud client that
// queues (paired, offline).
class VoicePanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lambdas hold their own shared pointers to the scripts, so whatever fake the panel
        // creates later is steered by the same `mic` and `speaker` the test holds.
        AudioRecorder::useFactory([s = mic] { return std::make_unique<FakeAudioRecorder>(s); });
        AudioPlayer::useFactory([s = speaker] { return std::make_unique<FakeAudioPlayer>(s); });
        // With the pair known but no connection, a send is queued, where the tests can count it.
        // Without this flag it would be refused as unpaired.
        Settings::set(CloudProfile::current().key(CoupleCloud::kPairedKnownKey), true);
        // The cool-down outlives a single test; a voice note sent by an earlier one would
        // otherwise block the send here.
        SendGate::resetForTesting();
    }
    void TearDown() override {
        // The panel goes first, while the fakes and the paired flag are still in place. The
        // deferred deletes are sent by hand because no event loop runs between tests to deliver
        // them.
        VoicePanel::close();
        // The panel, its recorder and any take go on the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AudioRecorder::useFactory(nullptr);
        AudioPlayer::useFactory(nullptr);
        Settings::remove(CloudProfile::current().key(CoupleCloud::kPairedKnownKey));
    }

    // Records one take from press to press, moving the microphone's time and the virtual clock
    // together in steps of 0.1 s.
    void recordTake(double seconds) {
        VoicePanel::pressRecord();
        // The small subtraction keeps a rounding error just above a whole number from adding a
        // step. A length between two steps is rounded up, so 0.55 s takes 6 steps.
        const int steps = int(std::ceil(seconds / 0.1 - 1e-9));
        for (int i = 1; i <= steps; ++i) {
            // The time is set before the clock moves, so the sample that fires sees the new value.
            // The last step sets `seconds` itself, which leaves no summed error and no overshoot.
            mic->time = i == steps ? seconds : i * 0.1;
            RunLoop::advance(0.1);
        }
        VoicePanel::pressRecord();
    }

    // Lets `seconds` of audio reach the take, sampled as the panel samples it.
    void speak(double seconds) {
        // Starts from where the microphone stands, so it can extend a take already under way;
        // recordTake() counts from zero.
        const double from = mic->time;
        const int steps = int(std::ceil(seconds / 0.1 - 1e-9));
        for (int i = 1; i <= steps; ++i) {
            mic->time = from + (i == steps ? seconds : i * 0.1);
            RunLoop::advance(0.1);
        }
    }
    // Whether the open panel shows `text` in a label the user can see.
    static bool shows(const QString& text) {
        PanelFrame* panel = VoicePanel::current();
        if (!panel) return false;
        // Visibility is asked relative to the panel, so a label hidden inside it does not count,
        // whatever the state of the window itself. The text has to match in full.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisibleTo(panel) && label->text() == text) return true;
        return false;
    }

    VirtualTime time;
    std::shared_ptr<FakeAudioRecorder::Script> mic = std::make_shared<FakeAudioRecorder::Script>();
    std::shared_ptr<FakeAudioPlayer::Script> speaker = std::make_shared<FakeAudioPlayer::Script>();
};

}  // namespace

TEST_F(VoicePanelTest, SendsTheTakeOnceWithItsAudioAndKeepsItInTheHistoryOnly) {
    VoicePanel::show();
    recordTake(3);
    VoiceRecorder* recorder = VoicePanel::recorder();
    ASSERT_TRUE(recorder && recorder->file());
    // Copied because send() closes the panel and deletes the file, and the path is still needed to
    // check that it is gone.
    const QString take = *recorder->file();
    VoicePanel::listen();
    EXPECT_EQ(speaker->playing, take);

    VoicePanel::send();
    EXPECT_EQ(VoicePanel::current(), nullptr);
    EXPECT_TRUE(speaker->playing.isEmpty());
    EXPECT_FALSE(QFile::exists(take));

    CoupleCloud& cloud = CoupleCloud::shared();
    ASSERT_EQ(cloud.pendingCount(), 1) << "the partner must not get a second, silent note";
    EXPECT_EQ(cloud.queue()[0].kind, "voice");
    EXPECT_EQ(cloud.queue()[0].audio, QByteArray("take"));
    EXPECT_TRUE(cloud.queue()[0].payload.seconds.has_value());
    ASSERT_FALSE(Outbox::shared().items().isEmpty());
    // One send leaves two different traces: the cloud queue holds a "voice" entry with the audio,
    // the history a plain note whose text names it as a voice note.
    const OutItem& kept = Outbox::shared().items().first();
    EXPECT_EQ(kept.kind, EventKind::note);
    EXPECT_TRUE(kept.text->startsWith("🎙️ Sesli not · "));
    ASSERT_NE(Toast::current(), nullptr);
}

TEST_F(VoicePanelTest, ASendRefusedByTheCoolDownKeepsThePanelAndTheTake) {
    // Asking the gate also spends the cool-down, so the panel's own send is the second one and is
    // refused.
    ASSERT_TRUE(SendGate::allow("voice"));  // a note a moment ago
    VoicePanel::show();
    recordTake(2);
    const QString take = *VoicePanel::recorder()->file();
    VoicePanel::send();
    ASSERT_NE(VoicePanel::current(), nullptr);
    EXPECT_EQ(VoicePanel::recorder()->file(), take);
    EXPECT_TRUE(QFile::exists(take));
    EXPECT_EQ(CoupleCloud::shared().pendingCount(), 0);
}

TEST_F(VoicePanelTest, DeleteShortTakesAndClosingLeaveNothingBehind) {
    VoicePanel::show();
    PanelFrame* panel = VoicePanel::current();
    VoicePanel::show();  // brought forward, the same panel
    EXPECT_EQ(VoicePanel::current(), panel);

    recordTake(0.5);  // too short: back to idle
    EXPECT_EQ(VoicePanel::recorder()->file(), std::nullopt);
    VoicePanel::send();  // nothing to send
    EXPECT_NE(VoicePanel::current(), nullptr);

    recordTake(2);
    VoicePanel::listen();
    VoicePanel::remove();  // stops the sound and drops the take
    EXPECT_TRUE(speaker->playing.isEmpty());
    EXPECT_EQ(VoicePanel::recorder()->file(), std::nullopt);

    recordTake(2);
    VoicePanel::close();
    // Closing only schedules the recorder's deletion; the take disappears from the folder once
    // that has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QDir(VoiceRecorder::takesFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(CoupleCloud::shared().pendingCount(), 0);
}

TEST_F(VoicePanelTest, WithoutAnInputOnlyTheHintShows) {
    mic->input = false;
    VoicePanel::show();
    VoicePanel::pressRecord();
    EXPECT_TRUE(VoicePanel::recorder()->denied());
    EXPECT_FALSE(VoicePanel::recorder()->recording());
    // The denial is not remembered: the next press asks for the input again and clears the hint.
    mic->input = true;  // a microphone plugged in
    VoicePanel::pressRecord();
    EXPECT_FALSE(VoicePanel::recorder()->denied());
    EXPECT_TRUE(VoicePanel::recorder()->recording());
}

// On a busy machine the input delivers seconds after the press: the panel says
// so until audio flows, and the take holds only what came after that.
TEST_F(VoicePanelTest, ATakeStartsWhenItsAudioDoesAndLastsAsLongAsTheAudio) {
    struct Row {
        const char* name;
        double silence;  // from the press to the first audio
        double audio;    // audio until the second press; 0: pressed before any came
        bool kept;
        bool tooShort;
    } rows[] = {
        {"slow input, a long take", 2.5, 2.05, true, false},
        {"slow input, a short take", 1.2, 0.6, false, true},
        {"given up before any audio", 3, 0, false, false},
        {"input at once, a take just long enough", 0, 1.0, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VoicePanel::show();
        VoiceRecorder* recorder = VoicePanel::recorder();
        // While this is false the input is open but delivers nothing, which holds the recorder in
        // its starting state.
        mic->audio = r.silence == 0;
        VoicePanel::pressRecord();
        if (r.silence > 0) {
            RunLoop::advance(r.silence);
            EXPECT_TRUE(recorder->starting());
            EXPECT_FALSE(recorder->recording());
            EXPECT_TRUE(shows(T("Mikrofon açılıyor…")));
            EXPECT_FALSE(shows("0:00 / 0:30"));
        }
        if (r.audio > 0) {
            mic->audio = true;
            RunLoop::advance(0.1);  // the first sample with audio, none in it yet
            EXPECT_TRUE(recorder->recording());
            EXPECT_TRUE(shows("0:00 / 0:30"));
            // For 2.05 s of audio this speaks 2.0 s, and the time then moves on to 2.05 without
            // another sample. elapsed() can match only if stopping reads the input's time once
            // more instead of relying on the last sample.
            speak(r.audio - 0.05);
            mic->time = r.audio;  // stopped between two samples
        }
        VoicePanel::pressRecord();
        EXPECT_FALSE(recorder->starting() || recorder->recording());
        EXPECT_NEAR(recorder->elapsed(), r.audio, 1e-9);
        EXPECT_EQ(recorder->file().has_value(), r.kept);
        EXPECT_EQ(shows(T("Kayıt çok kısaydı. En az bir saniye konuşup tekrar dene.")), r.tooShort);
        // The idle hint comes back whenever no take was kept, also beside the message about a
        // short one.
        EXPECT_EQ(shows(T("Kaydetmek için dokun")), !r.kept);
        VoicePanel::close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The script outlives the panel, so without this the next row would start with the audio
        // time of the last.
        mic->time = 0;
    }
    EXPECT_TRUE(QDir(VoiceRecorder::takesFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(VoicePanelTest, ATooShortTakeSaysSoInEveryLanguageAndTheNextTakeWorks) {
    const QString source = "Kayıt çok kısaydı. En az bir saniye konuşup tekrar dene.";
    // The language is global, so the one in use is put back after the loop.
    const QString previous = Lang::code();
    for (const QString code : {"en", "de", "es", "fr", "it", "ja", "ko", "zh-Hant"}) {
        SCOPED_TRACE(code.toStdString());
        Lang::setCode(code);
        const QString message = T("Kayıt çok kısaydı. En az bir saniye konuşup tekrar dene.");
        // Differing from the Turkish source shows that the language has a translation of its own.
        EXPECT_NE(message, source);
        VoicePanel::show();
        recordTake(0.4);
        EXPECT_TRUE(shows(message));
        EXPECT_LE(VoicePanel::current()->width(), 400) << "the message wraps";

        // The same panel records again: a take that is long enough replaces the message and is
        // kept.
        recordTake(1.5);
        EXPECT_FALSE(shows(message));
        EXPECT_TRUE(VoicePanel::recorder()->file());
        VoicePanel::close();
    }
    Lang::setCode(previous);
}
