/*
 * Has a JPEG decoder read an encoded image through a device with a time limit and an optional stop
 * flag, and checks when the reading is cut off.
 */
#include "platform/TimedBytes.h"
#include "support/ImageFixtures.h"

#include <QImageReader>

#include <gtest/gtest.h>

TEST(TimedBytes, AJpegDecoderReadsThroughItAndIsCutOffByTimeOrAStop) {
    const QByteArray jpeg = ImageFixtures::encoded(ImageFixtures::noise({800, 600}), "JPEG");
    const std::atomic<bool> running{false}, stopping{true};
    struct Row {
        const char* name;
        int limitMs;
        const std::atomic<bool>* stop;
        bool cutOff;
    };
    // The stopping row has a full minute, so only its flag can cut it off.
    const Row rows[] = {
        {"in time", 60'000, &running, false},
        {"no time left", 0, nullptr, true},
        {"stopping", 60'000, &stopping, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the reader, which keeps a pointer to it.
        TimedBytes bytes(jpeg, row.limitMs, row.stop);
        QImageReader reader(&bytes, "jpeg");
        const QImage image = reader.read();
        EXPECT_EQ(bytes.cutOff(), row.cutOff);
        if (!row.cutOff) {
            EXPECT_EQ(image.size(), QSize(800, 600));
        }
    }
}
