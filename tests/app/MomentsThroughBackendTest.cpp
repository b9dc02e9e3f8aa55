#include "ArrivalsFixture.h"
#include "LocalBackend.h"
#include "cloud/CoupleCloud.h"
#include "moments/JourneyBar.h"
#include "moments/JourneyScene.h"
#include "moments/OnMyWay.h"
#include "moments/VoicePlayer.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "platform/AudioPlayer.h"
#include "platform/VoiceFiles.h"
#include "support/BackendClient.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Two paired installations through the local backend: A's client (a profile
// of its own) sends what A's on-my-way and voice panel send; B's client and
// shell receive it. B plays the journey and the trip bar, and files the
// voice note once, with its audio, and plays it to the end.
TEST(MomentsThroughBackend, OnMyWayPlaysTheJourneyAndAVoiceNoteArrivesOnce) {
    if (!LocalBackend::built()) GTEST_SKIP() << "built without the backend";
    LocalBackend server;
    ASSERT_TRUE(server.start());
    const QString address = server.address();
    BackendClient backend(address);
    const BackendClient::User a = backend.signUp(), b = backend.signUp();
    ASSERT_FALSE(backend.pair(a, b).isEmpty());

    VirtualTime vt;
    LaunchedDelegate arrivals;
    // B: this process's own installation.
    QList<CloudEvent> handed;
    const CloudSession session{b.token, b.refresh, b.id, RunLoop::now().addSecs(3600)};
    if (!arrivals.launchOn(address, session, handed)) {
        FAIL() << "the cloud client was made before the test chose its backend";
    }
    CoupleCloud& cloudB = CoupleCloud::shared();
    ASSERT_TRUE(waitUntil([&] { return cloudB.inStep(); }));

    // A: a second client with a profile of its own.
    QTemporaryDir aFolder;
    const CloudProfile aProfile{"a.", aFolder.path()};
    SessionStore::save(CloudSession{a.token, a.refresh, a.id, RunLoop::now().addSecs(3600)},
                       aProfile.file("session"));
    CoupleCloud cloudA(CloudBackend{address, kBackendKey}, aProfile);
    cloudA.start();
    ASSERT_TRUE(waitUntil([&] { return cloudA.isPaired(); }));

    // A says "on my way, 25 minutes": the history sends it on A's client.
    OnMyWay::send(cloudA, 25, "");
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 1; }));
    EXPECT_EQ(handed[0].kind, EventKind::onMyWay);
    EXPECT_EQ(handed[0].payload.minutes, 25);
    EXPECT_EQ(handed[0].payload.text, std::nullopt);

    const QDateTime received = RunLoop::now();
    RunLoop::advance(0.1);
    auto scene = std::dynamic_pointer_cast<JourneyScene>(arrivals.delegate.director().current());
    ASSERT_NE(scene, nullptr);
    const QDateTime eta = scene->eta();
    // Counted from when B's screen plays it.
    EXPECT_GE(eta, received.addSecs(25 * 60));
    EXPECT_LE(eta, RunLoop::now().addSecs(25 * 60));
    RunLoop::advance(3.1);
    JourneyBar& bar = JourneyBar::shared();
    ASSERT_TRUE(bar.isActive());
    EXPECT_TRUE(bar.label()->string().endsWith("· 25 dk"));
    RunLoop::advance(25 * 60);
    EXPECT_EQ(bar.label()->string(), "Eve vardı 💕");
    RunLoop::advance(4.1);
    EXPECT_FALSE(bar.isActive());

    // A sends a voice note: the audio and its length as one event.
    const QByteArray audio =
        "\0\0\0\x20"
        "ftypM4A voice bytes";
    cloudA.send(EventKind::voice, CloudPayload{.seconds = 7.4}, std::nullopt, audio);
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(handed[1].kind, EventKind::voice);
    const QString text = "🎙️ Sesli not · 0:07";
    ASSERT_TRUE(waitUntil([&] {
        for (const Reminder& r : ReminderStore::shared().items())
            if (r.text == text) return true;
        return false;
    }));
    RunLoop::advance(40);  // the one minute fallback round and any late row
    waitUntil([] { return false; });
    int voices = 0;
    std::optional<QString> file;
    for (const Reminder& r : ReminderStore::shared().items()) {
        if (r.text.startsWith("🎙️")) {
            ++voices;
            file = r.audioFile;
        }
    }
    EXPECT_EQ(voices, 1);
    EXPECT_EQ(handed.size(), 2) << "no second, silent note";
    ASSERT_TRUE(file);
    const std::optional<QString> path = VoiceFiles::url(*file);
    ASSERT_TRUE(path);
    QFile stored(*path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), audio);

    // B plays it, and hears its end.
    auto speaker = std::make_shared<FakeAudioPlayer::Script>();
    AudioPlayer::useFactory([speaker] { return std::make_unique<FakeAudioPlayer>(speaker); });
    QSignalSpy ended(&VoicePlayer::shared(), &VoicePlayer::finished);
    VoicePlayer::shared().play(*path);
    EXPECT_EQ(speaker->playing, *path);
    speaker->finish(true);
    RunLoop::runPending();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(VoicePlayer::shared().playing(), std::nullopt);
    AudioPlayer::useFactory(nullptr);
}
