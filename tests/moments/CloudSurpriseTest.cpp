/*
 * Sends a surprise through a cloud that is paired but cannot reach its backend, so the event stays
 * in the queue where its parts can be compared.
 */
#include "moments/CloudSurprise.h"
#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CloudSurprise, QueuesItsWordsDrawingAndPhotoAsOneEvent) {
    QTemporaryDir dir;
    const CloudProfile profile{"surprise-test.", dir.path()};
    Settings::set(profile.key(CoupleCloud::kPairedKnownKey), true);  // offline, but paired
    CoupleCloud cloud(CloudBackend{"http://127.0.0.1:9", CloudConfig::kDefaultKey}, profile);

    const QList<GameLine> lines{GameLine{{QPointF(1, 2)}}};
    // The length counts three raw bytes and the five characters of " jpeg".
    const QByteArray photo("\xFF\xD8\xFF jpeg", 8);
    CloudSurprise::sendSurprise(cloud,
                                Surprise{.text = "Sürpriz!", .lines = lines, .photo = photo});
    ASSERT_EQ(cloud.pendingCount(), 1);
    const auto& entry = cloud.queue()[0];
    EXPECT_EQ(entry.kind, "surprise");
    // The payload holds only words and drawing; the photo travels beside it in the entry.
    EXPECT_EQ(entry.payload, (CloudPayload{.text = "Sürpriz!", .lines = lines}));
    EXPECT_EQ(entry.photo, photo);
    EXPECT_EQ(entry.audio, std::nullopt);
    Settings::remove(profile.key(CoupleCloud::kPairedKnownKey));
}
