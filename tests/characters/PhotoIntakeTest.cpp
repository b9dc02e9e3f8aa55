/*
 * Checks how photos come in and go out: readFile must accept an image or refuse it with the right
 * message, and prepared must shrink a picture to JPEG data for sending. Both tests are tables
 * whose rows use generated files or blank images, so no sample photos are needed.
 */
#include "characters/PhotoIntake.h"
#include "support/ImageFixtures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

QString write(const QString& name, const QByteArray& data) {
    return TestEnv::writeFile("intake-" + name, data);
}

QByteArray picture(QSize size, const char* format = "JPEG") {
    return ImageFixtures::solid(size, QColor(120, 140, 180), format);
}

}  // namespace

// The outcome follows the content, not the file name: words saved as fake.jpg are refused. Sizes
// are checked at both ends, and pngClaiming supplies headers announcing sizes such as 60000 by
// 60000, which must be refused with the shape message rather than the unreadable one.
TEST(PhotoIntake, OnlyReadableImagesOfAUsableShapeAreTaken) {
    const QString notPhoto = "Bu dosya fotoğraf değil. Karakter için bir fotoğraf seç.";
    const QString badShape = "Fotoğrafın boyutları uygun değil.";
    struct Row {
        const char* name;
        QString path;
        std::optional<QSize> size;  // taken at this size, else refused with `message`
        QString message;
    } rows[] = {
        {"a good photo", write("good.jpg", picture({600, 800})), QSize(600, 800), {}},
        {"a PNG", write("good.png", picture({300, 300}, "PNG")), QSize(300, 300), {}},
        {"a tiny one", write("tiny.jpg", picture({20, 30})), {}, badShape},
        {"a very wide one", write("wide.jpg", picture({1800, 200})), {}, badShape},
        {"a huge one", write("huge.png", ImageFixtures::pngClaiming({9000, 9000})), {}, badShape},
        {"a lying header",
         write("lying.png", ImageFixtures::pngClaiming({60000, 60000})),
         {},
         badShape},
        {"a damaged image", write("broken.jpg", picture({400, 400}).left(300)), {}, notPhoto},
        {"a text file", write("notes.txt", "just words"), {}, notPhoto},
        {"text named like a photo", write("fake.jpg", "just words, not a photo"), {}, notPhoto},
        {"a video",
         write("clip.mp4", QByteArray("\0\0\0\x18"
                                      "ftypmp42",
                                      12) +
                               QByteArray(64, 0)),
         {},
         "Video kullanılamıyor. Karakter için bir fotoğraf seç."},
        {"a folder", TestEnv::home(), {}, notPhoto},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PhotoIntake::Taken taken = PhotoIntake::readFile(row.path);
        if (row.size) {
            ASSERT_TRUE(taken.ok());
            EXPECT_EQ(taken.image.size(), *row.size);
            EXPECT_FALSE(taken.message);
        } else {
            EXPECT_FALSE(taken.ok());
            EXPECT_EQ(taken.message, row.message);
        }
    }
}

// The longer side is scaled to 1024 and the other follows, rounded down: 1025x10 gives 1024x9.99,
// so 9, and 3x2000 gives 1.536x1024, so 1. For 1x5000 the width would be 0.2, which leaves no
// picture, so prepared returns nothing.
TEST(PhotoIntake, ThePhotoSentIsAtMost1024PixelsLongAndNeverEnlarged) {
    struct Row {
        QSize from;
        std::optional<QSize> to;
    } rows[] = {
        {{4032, 3024}, QSize(1024, 768)}, {{3024, 4032}, QSize(768, 1024)},
        {{800, 600}, QSize(800, 600)},    {{1025, 10}, QSize(1024, 9)},
        {{3, 2000}, QSize(1, 1024)},      {{1, 5000}, std::nullopt},
    };
    for (const Row& row : rows) {
        QImage photo(row.from, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        const auto jpeg = PhotoIntake::prepared(photo);
        // Presence is compared first and ends the test on a mismatch, since the size check below
        // needs both values.
        ASSERT_EQ(jpeg.has_value(), row.to.has_value()) << row.from.width();
        if (!jpeg) continue;
        EXPECT_EQ(QImage::fromData(*jpeg, "JPEG").size(), *row.to) << row.from.width();
    }
}
