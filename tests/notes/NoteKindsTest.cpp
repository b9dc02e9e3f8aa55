#include "cloud/KindReceivers.h"
#include "games/GameStore.h"
#include "notes/NoteKinds.h"
#include "notes/OutItem.h"
#include "notes/ReminderStore.h"
#include "platform/Json.h"
#include "platform/LayerRenderer.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

TEST(NoteKinds, ALetterReadAgainAfterACrashIsStoredOnce) {
    VirtualTime vt;
    KindReceivers receivers;
    registerNoteKinds(receivers);
    ReminderStore& store = ReminderStore::shared();
    store.useTestStore();
    const CloudEvent letter{
        .id = 7, .kind = EventKind::note, .payload = {.text = "Mektup"}, .entry = Json::newUuid()};
    // The second reading: the record that it was seen did not reach the disk.
    receivers.at(EventKind::note).play(letter);
    receivers.at(EventKind::note).play(letter);
    EXPECT_EQ(store.items().size(), 1);

    // An older sender names no entry: each arrival is its own.
    CloudEvent older = letter;
    older.entry.reset();
    receivers.at(EventKind::note).play(older);
    receivers.at(EventKind::note).play(older);
    EXPECT_EQ(store.items().size(), 3);
}

// The partner is told what of theirs was liked. An installation from before
// photos could be liked sends no "of", and what it liked is a note.
TEST(NoteKinds, ALikeIsAnnouncedForWhatWasLiked) {
    KindReceivers receivers;
    registerNoteKinds(receivers);
    ASSERT_TRUE(receivers.contains(EventKind::liked));
    const KindReceiver& liked = receivers.at(EventKind::liked);
    ASSERT_TRUE(liked.play);
    QStringList announced;
    GameStore::announcer() = [&](const QString& text) { announced << text; };
    Settings::set("partnerName", "Bora");
    struct Row {
        const char* name;
        QJsonObject wire;
        QString told;
    } rows[] = {
        {"a note, from an older installation", {{"text", "Selam"}}, "❤️ Bora notunu sevdi"},
        {"a photo",
         {{"text", "📷"}, {"of", OutItem::kLikedPhoto}},
         "❤️ Bora fotoğrafını sevdi"},
        {"something we do not know yet",
         {{"text", "x"}, {"of", "poem"}},
         "❤️ Bora paylaştığını sevdi"},
    };
    for (const Row& row : rows) {
        announced.clear();
        const std::optional<CloudPayload> payload = CloudPayload::fromJson(row.wire);
        ASSERT_TRUE(payload) << row.name;
        liked.play(CloudEvent{.kind = EventKind::liked, .payload = *payload});
        EXPECT_EQ(announced, QStringList{row.told}) << row.name;
    }
    GameStore::announcer() = nullptr;
    Settings::remove("partnerName");
}

// The partner's toasts for a liked photo and a liked note, as pictures in
// each language, when a folder for them is given.
TEST(NoteKinds, LikedToastsInEachLanguage) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "pictures only";
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    KindReceivers receivers;
    registerNoteKinds(receivers);  // they announce through the program's toast
    Settings::set("partnerName", "Bora");
    for (const char* code : {"tr", "de", "fr", "ja"}) {
        Settings::set("appLanguage", code);
        for (const char* of : {"photo", "note"}) {
            CloudPayload payload{.text = "x"};
            if (QString(of) == "photo") payload.of = OutItem::kLikedPhoto;
            receivers.at(EventKind::liked)
                .play(CloudEvent{.kind = EventKind::liked, .payload = payload});
            StageWindow* toast = Toast::current();
            ASSERT_TRUE(toast);
            RunLoop::advance(0.5);
            const QImage picture =
                LayerRenderer::renderImage(*toast->root(), toast->frame().size().toSize(), 2);
            QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
            shown.setDevicePixelRatio(picture.devicePixelRatio());
            shown.fill(QColor(225, 228, 235));
            QPainter(&shown).drawImage(0, 0, picture);
            shown.save(QString("%1/liked-%2-%3.png").arg(shots, of, code));
        }
    }
    RunLoop::advance(Toast::kSeconds);
    Settings::remove("partnerName");
    Settings::remove("appLanguage");
}
