#include "characters/CharacterSlicer.h"
#include "support/ImageFixtures.h"

#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int kSide = 300;  // three cells of 100 pixels
const QColor kGreen(0, 255, 0);
const QColor kGrey(128, 128, 128);

// A figure: a rectangle centred in its cell.
struct Box {
    int width = 30;
    int height = 50;
};

QRect boxIn(int cell, Box box) {
    const int cx = (cell % 3) * 100 + 50, cy = (cell / 3) * 100 + 50;
    return QRect(cx - box.width / 2, cy - box.height / 2, box.width, box.height);
}

// A sheet of opaque grey boxes on `background`; cells not in `filled` stay empty.
QImage sheetImage(const QList<Box>& boxes = QList<Box>(9), QColor background = kGreen,
                  const QList<int>& filled = {0, 1, 2, 3, 4, 5, 6, 7, 8},
                  const std::function<void(QPainter&)>& extra = nullptr) {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    for (int cell : filled) p.fillRect(boxIn(cell, boxes.value(cell)), kGrey);
    if (extra) extra(p);
    p.end();
    return image;
}

QByteArray png(const QImage& image) {
    return ImageFixtures::encoded(image);
}

QByteArray sheet(const QList<Box>& boxes = QList<Box>(9)) {
    return png(sheetImage(boxes));
}

QRgb at(const CharacterSlicer::Figure& figure, int x, int y) {
    return figure.image.pixel(x, y);
}

}  // namespace

TEST(CharacterSlicer, CutsNineFiguresInRowOrderWithTheGreenKeyedOut) {
    QList<Box> boxes;
    for (int cell = 0; cell < 9; ++cell) boxes << Box{20 + 2 * cell, 40 + cell};
    const auto figures = CharacterSlicer::cut(sheet(boxes));
    ASSERT_TRUE(figures) << figures.error().errorDescription().toStdString();
    ASSERT_EQ(figures->size(), 9);
    for (int cell = 0; cell < 9; ++cell) {
        const CharacterSlicer::Figure& f = figures->at(cell);
        SCOPED_TRACE(cell);
        // The box and 6 pixels around it, cut in grid order.
        EXPECT_EQ(f.image.size(), QSize(boxes[cell].width + 12, boxes[cell].height + 12));
        EXPECT_EQ(f.bodyHeight, boxes[cell].height);
        EXPECT_EQ(qAlpha(at(f, 0, 0)), 0);
        EXPECT_EQ(at(f, 3, f.image.height() / 2), 0u);  // green margin: transparent
        EXPECT_EQ(at(f, f.image.width() / 2, f.image.height() / 2), kGrey.rgba());
        EXPECT_EQ(at(f, 6, 6), kGrey.rgba());  // the box's corner keeps its colour
    }
}

TEST(CharacterSlicer, SliceGivesEighteenPosesScaledByEachSheetsStandingMedian) {
    // Sheet 1's standing cells are 1, 3, 4 and 6; the median of 40, 41, 42
    // and 60 is 41.5, whatever the other cells hold.
    QList<Box> first(9, Box{30, 30});
    first[1].height = 40;
    first[3].height = 60;
    first[4].height = 41;
    first[6].height = 42;
    first[8].height = 80;
    // Sheet 2's own scale: every figure 50 high.
    QList<Box> second(9, Box{30, 50});
    const auto poses = CharacterSlicer::slice(sheet(first), sheet(second));
    ASSERT_TRUE(poses) << poses.error().errorDescription().toStdString();
    ASSERT_EQ(poses->keys().size(), 18);
    for (const QString& name : CharacterSlicer::sheet1Poses() + CharacterSlicer::sheet2Poses()) {
        EXPECT_TRUE(poses->contains(name)) << name.toStdString();
    }

    const double scale1 = 355 / 41.5;
    const auto sizeOf = [&](const QString& pose) {
        return QImage::fromData(poses->value(pose)).size();
    };
    EXPECT_EQ(sizeOf("02_wave"), QSize(std::lround(42 * scale1), std::lround(52 * scale1)));
    EXPECT_EQ(sizeOf("09_sleep"), QSize(std::lround(42 * scale1), std::lround(92 * scale1)));
    EXPECT_EQ(sizeOf("10_walk_a"), QSize(std::lround(42 * 7.1), std::lround(62 * 7.1)));
    // Straight alpha in the file: the keyed margin is clear, the figure opaque.
    const QImage wave = QImage::fromData(poses->value("02_wave"));
    EXPECT_EQ(qAlpha(wave.pixel(2, 2)), 0);
    EXPECT_EQ(wave.pixel(wave.width() / 2, wave.height() / 2), kGrey.rgba());
}

TEST(CharacterSlicer, RefusesSheetsItCannotCutWithTheirTexts) {
    struct Row {
        const char* name;
        QByteArray sheet;
        QString text;
    } rows[] = {
        {"only the first row drawn", png(sheetImage({}, kGreen, {0, 1, 2})), "Sayfada 6 poz eksik"},
        {"the last cell empty", png(sheetImage({}, kGreen, {0, 1, 2, 3, 4, 5, 6, 7})),
         "Sayfada 1 poz eksik"},
        {"white background", png(sheetImage({}, Qt::white)), "Arka plan yeşil değil"},
        {"dark green, excess of 60", png(sheetImage({}, QColor(40, 110, 50))),
         "Arka plan yeşil değil"},
        {"transparent background", png(sheetImage({}, Qt::transparent)), "Arka plan yeşil değil"},
        {"not an image", "just some text", "Görsel okunamadı"},
        {"a header claiming 100000 × 100000", ImageFixtures::pngClaiming({100000, 100000}),
         "Görsel okunamadı"},
        {"a side over 8192", ImageFixtures::pngClaiming({8193, 16}), "Görsel okunamadı"},
        {"over 40 million pixels", ImageFixtures::pngClaiming({8000, 5001}), "Görsel okunamadı"},
    };
    for (const Row& row : rows) {
        QElapsedTimer clock;
        clock.start();
        const auto cut = CharacterSlicer::cut(row.sheet);
        ASSERT_FALSE(cut) << row.name;
        EXPECT_EQ(cut.error().errorDescription(), row.text) << row.name;
        // Refused from the header, not after decoding gigabytes.
        EXPECT_LT(clock.elapsed(), 2000) << row.name;
    }
    // The first sheet's error is reported even when the second is bad too.
    const auto both = CharacterSlicer::slice(png(sheetImage({}, Qt::white)), "junk");
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error(), CharacterSlicer::SliceError::notGreen());
    const auto second = CharacterSlicer::slice(sheet(), "junk");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), CharacterSlicer::SliceError::unreadable());
}

TEST(CharacterSlicer, SpecksAreDroppedWhileDetachedPartsStayWithTheirFigure) {
    const QImage image = sheetImage({}, kGreen, {0, 1, 2, 3, 4, 5, 6, 7, 8}, [](QPainter& p) {
        // Noise: 2 × 2 specks all over the background and one beside a figure.
        for (int y = 5; y < kSide; y += 23) {
            for (int x = 7; x < kSide; x += 19) {
                if (x % 100 > 25 && x % 100 < 75 && y % 100 > 15 && y % 100 < 85) continue;
                p.fillRect(x, y, 2, 2, Qt::black);
            }
        }
        p.fillRect(boxIn(4, {}).right() + 4, 50 + 100, 3, 3, Qt::black);
        // A heart of 64 pixels beside the figure of cell 0: at least the
        // minimum part size of 60 and 1/200 of the figure.
        p.fillRect(boxIn(0, {}).right() + 5, 20, 8, 8, Qt::red);
    });
    const auto figures = CharacterSlicer::cut(png(image));
    ASSERT_TRUE(figures) << figures.error().errorDescription().toStdString();
    // The heart widens its figure's crop; the specks widen nothing.
    EXPECT_EQ(figures->at(0).image.width(), 42 + 12);
    EXPECT_EQ(figures->at(0).bodyHeight, 50);
    EXPECT_EQ(figures->at(0).image.pixel(30 + 6 + 5 + 2, 20 - 20 + 6 + 2), QColor(Qt::red).rgba());
    for (int cell = 1; cell < 9; ++cell) {
        EXPECT_EQ(figures->at(cell).image.size(), QSize(42, 62)) << cell;
    }
    // The speck inside cell 4's crop stays transparent.
    const CharacterSlicer::Figure& f4 = figures->at(4);
    EXPECT_EQ(qAlpha(f4.image.pixel(f4.image.width() - 2, f4.image.height() / 2)), 0);
}

TEST(CharacterSlicer, RimsAndGreenTintsAreUnmixedFromTheBackground) {
    const QImage image = sheetImage({}, kGreen, {0, 1, 2, 3, 4, 5, 6, 7, 8}, [](QPainter& p) {
        const QRect box = boxIn(0, {});
        // A rim column of 80 % grey mixed with 20 % green.
        p.fillRect(box.left(), box.top(), 1, box.height(), QColor(102, 153, 102));
        // A weak green pocket enclosed by the figure: greenness 0.4 × 255.
        p.fillRect(box.left() + 10, box.top() + 20, 4, 4, QColor(100, 202, 100));
        // A strong green pocket becomes background.
        p.fillRect(box.left() + 10, box.top() + 35, 4, 4, QColor(20, 250, 20));
    });
    const auto figures = CharacterSlicer::cut(png(image));
    ASSERT_TRUE(figures);
    const QImage& f = figures->at(0).image;
    const auto premultiplied = [&](int x, int y) {
        const uchar* px = f.constScanLine(y) + 4 * x;
        return QList<int>{px[0], px[1], px[2], px[3]};
    };
    EXPECT_EQ(premultiplied(6, 30), (QList<int>{102, 102, 102, 204}));
    const QList<int> spill = premultiplied(6 + 11, 6 + 21);
    EXPECT_EQ(spill[3], 153);
    EXPECT_LE(spill[1], std::max(spill[0], spill[2]) + 10);
    EXPECT_EQ(premultiplied(6 + 11, 6 + 36), (QList<int>{0, 0, 0, 0}));
}

TEST(CharacterSlicer, PartsTouchingOnlyAtACornerAreSeparate) {
    // Two equal blobs meeting corner to corner: the first in row order is
    // the main part and gives the body height; the other joins the figure.
    const QImage image = sheetImage({}, kGreen, {1, 2, 3, 4, 5, 6, 7, 8}, [](QPainter& p) {
        p.fillRect(20, 20, 20, 30, kGrey);
        p.fillRect(40, 50, 30, 20, kGrey);
    });
    const auto figures = CharacterSlicer::cut(png(image));
    ASSERT_TRUE(figures);
    EXPECT_EQ(figures->at(0).bodyHeight, 30);
    EXPECT_EQ(figures->at(0).image.size(), QSize(50 + 12, 50 + 12));
}

TEST(CharacterSlicer, ScalingNeverGivesAnEmptyImage) {
    QImage image(10, 3, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::gray);
    EXPECT_EQ(CharacterSlicer::resized(image, 0.01).size(), QSize(1, 1));
    EXPECT_EQ(CharacterSlicer::resized(image, 0.25).size(), QSize(3, 1));  // 2.5 rounds up
    EXPECT_EQ(CharacterSlicer::resized(image, 2).size(), QSize(20, 6));
}
