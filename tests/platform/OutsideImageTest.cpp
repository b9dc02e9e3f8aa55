/*
 * Tests the decoding of pictures from outside: costly ones are refused quickly by measure,
 * fromData and fromFile alike, and a large one is decoded away from the main thread under a time
 * limit. The task from decodeAway completes while the test waits for it.
 */
#include "platform/OutsideImage.h"
#include "support/ImageFixtures.h"
#include "support/LocalBackend.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

TEST(OutsideImage, AJpegOfThousandsOfScansIsRefusedBeforeAPixelIsDecoded) {
    const QByteArray ordinary = ImageFixtures::progressiveJpeg(ImageFixtures::noise({600, 400}));
    // Made from the ordinary picture, so the scans and not the dimensions get it refused.
    const QByteArray bomb = ImageFixtures::manyScans(ordinary, 3000);
    const QString bombFile = TestEnv::writeFile("bomb.jpg", bomb);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(OutsideImage::measure(bomb));
    EXPECT_FALSE(OutsideImage::fromData(bomb));
    EXPECT_FALSE(OutsideImage::fromFile(bombFile));
    EXPECT_LT(clock.elapsed(), 500) << "decoding its scans takes seconds";

    EXPECT_EQ(OutsideImage::measure(ordinary), QSize(600, 400)) << "about ten scans";
    const auto decoded = OutsideImage::fromData(ordinary);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(600, 400));
    EXPECT_FALSE(OutsideImage::measure("not a picture"));
    // 30000 by 30000 is 900 million pixels, about 3.6 GB at 4 bytes each.
    EXPECT_FALSE(OutsideImage::measure(ImageFixtures::pngClaiming({30000, 30000})));
}

TEST(OutsideImage, APartnersPictureIsDecodedAwayFromTheMainThreadWithinATimeLimit) {
    const QByteArray big = ImageFixtures::encoded(ImageFixtures::noise({4000, 3000}), "JPEG");
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // Fires only while this thread's event loop runs, so decoding here would hold the count near
    // 0.
    tick.start(1);

    QElapsedTimer clock;
    clock.start();
    Task<std::optional<QImage>> decoding = OutsideImage::decodeAway(big);
    EXPECT_FALSE(decoding.done()) << "the caller goes on at once";
    ASSERT_TRUE(waitUntil([&] { return decoding.done(); }));
    ASSERT_TRUE(decoding.result());
    EXPECT_EQ(decoding.result()->size(), QSize(4000, 3000));
    EXPECT_GT(ticks, 3) << "the main thread kept running while the picture decoded";
    // The limit below follows this machine's speed: a decode of 200 ms would get 50 ms.
    const qint64 whole = clock.restart();

    // Cut off in the middle of decoding.
    Task<std::optional<QImage>> cut = OutsideImage::decodeAway(big, {}, int(whole / 4));
    ASSERT_TRUE(waitUntil([&] { return cut.done(); }));
    EXPECT_FALSE(cut.result()) << "given up after its time, not half a picture";
}
