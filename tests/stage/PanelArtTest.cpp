/*
 * Checks how the panel's photographs are adjusted, cached and painted under a veil. Small drawn
 * images go through PanelArt::process and are compared with the same colour controls worked out
 * here. Other tests swap in a temporary folder to see what happens when a photograph is missing,
 * or paint the shipped ones into an image. The folder and the processed count belong to the whole
 * process, so the folder is put back after use and counts are compared as differences.
 */
#include "stage/Palette.h"
#include "stage/PanelArt.h"
#include "stage/PanelBackground.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Colour controls on one channel value, computed here independently.
int controlled(int channel, double luma, const PanelArt::Look& look) {
    double c = channel / 255.0;
    // The order matters: saturation, brightness, contrast around 0.5, then the clamp. Clamping
    // earlier would cut off values that a later control could bring back into range.
    c = luma + (c - luma) * look.saturation;
    c += look.brightness;
    c = (c - 0.5) * look.contrast + 0.5;
    return int(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

QRgb controlled(QRgb px, const PanelArt::Look& look) {
    // Luma is taken from the unadjusted pixel and shared by its three channels: 200, 100, 50 gives
    // 117.645 / 255, about 0.461. The weights add up to 1, so a grey pixel's luma equals its
    // channels and saturation leaves it as it is.
    const double luma =
        0.2125 * qRed(px) / 255.0 + 0.7154 * qGreen(px) / 255.0 + 0.0721 * qBlue(px) / 255.0;
    return qRgb(controlled(qRed(px), luma, look), controlled(qGreen(px), luma, look),
                controlled(qBlue(px), luma, look));
}

void expectNear(QRgb got, QRgb want, int tolerance, const char* what) {
    EXPECT_NEAR(qRed(got), qRed(want), tolerance) << what;
    EXPECT_NEAR(qGreen(got), qGreen(want), tolerance) << what;
    EXPECT_NEAR(qBlue(got), qBlue(want), tolerance) << what;
}

// Points PanelArt at an empty temporary folder for as long as it lives. The destructor's body runs
// before the member is destroyed, so PanelArt has left the folder by the time it is deleted.
struct ArtFolder {
    QTemporaryDir dir;
    ArtFolder() { PanelArt::setFolderForTesting(dir.path()); }
    ~ArtFolder() { PanelArt::setFolderForTesting(":/Backgrounds"); }
};

}  // namespace

TEST(PanelArt, ColourControlsAndBlurOnAFixture) {
    // A flat field keeps its colour to the corners: the blur repeats the edge
    // pixels outward instead of fading to transparent black.
    for (bool dark : {false, true}) {
        const PanelArt::Look look = PanelArt::look(dark);
        QImage flat(12, 10, QImage::Format_RGB32);
        flat.fill(qRgb(200, 100, 50));
        const QImage out = PanelArt::process(flat, look);
        ASSERT_EQ(out.size(), flat.size());
        const QRgb want = controlled(qRgb(200, 100, 50), look);
        // Two opposite corners and the middle; a blur that faded at the edges would show in the
        // corners first.
        for (QPoint p : {QPoint(0, 0), QPoint(11, 9), QPoint(6, 5)}) {
            expectNear(out.pixel(p), want, 1, dark ? "dark flat field" : "light flat field");
        }
    }

    // A black-to-white step: the blur (3 px deep in the dark theme) softens it
    // around the edge and leaves the far sides at their adjusted values.
    const PanelArt::Look dark = PanelArt::look(true);
    QImage step(40, 4, QImage::Format_RGB32);
    step.fill(Qt::black);
    // The temporary painter ends with this statement, before process reads the image. Columns 0 to
    // 19 stay black and 20 to 39 become white.
    QPainter(&step).fillRect(20, 0, 20, 4, Qt::white);
    const QImage out = PanelArt::process(step, dark);
    expectNear(out.pixel(0, 2), controlled(qRgb(0, 0, 0), dark), 1, "far black side");
    expectNear(out.pixel(39, 2), controlled(qRgb(255, 255, 255), dark), 1, "far white side");
    const int left = qRed(out.pixel(19, 2)), right = qRed(out.pixel(20, 2));
    const int lo = qRed(controlled(qRgb(0, 0, 0), dark)),
              hi = qRed(controlled(qRgb(255, 255, 255), dark));
    EXPECT_GT(left, lo + 40) << "the dark side of the edge is lightened";
    EXPECT_LT(right, hi - 40) << "the light side of the edge is darkened";
    // What the white side gives to column 19, the black side takes from column 20. If left is a
    // quarter of the way from lo to hi, right is three quarters, and the sum stays lo + hi.
    EXPECT_NEAR(left + right, lo + hi, 6) << "a Gaussian is symmetric about the edge";
}

TEST(PanelArt, EachThemeIsProcessedOnceAndAMissingPhotoIsLookedForAgain) {
    ArtFolder folder;
    EXPECT_FALSE(PanelArt::image(true)) << "no photograph yet";

    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(qRgb(120, 60, 140));
    ASSERT_TRUE(photo.save(folder.dir.filePath("panel_dark.jpg"), "JPG"));
    // Taken after the miss above, so the difference covers the two lookups that follow: the first
    // processes the photograph, the second must reuse it.
    const int before = PanelArt::processedCount();
    const auto first = PanelArt::image(true);
    const auto second = PanelArt::image(true);
    ASSERT_TRUE(first && second) << "the miss was not cached";
    EXPECT_EQ(PanelArt::processedCount(), before + 1);
    // Equal cache keys mean that both images share the same pixels, not merely equal ones.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    EXPECT_FALSE(PanelArt::image(false)) << "the light photograph is its own";
}

TEST(PanelArt, TheShippedPhotographsLoadAndTheBackgroundLayersVeilOverThem) {
    for (bool dark : {false, true}) {
        auto art = PanelArt::image(dark);
        ASSERT_TRUE(art) << (dark ? "panel_dark.jpg" : "panel_light.jpg");
        EXPECT_GE(art->width(), 720);

        QImage drawn(72, 62, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        PanelBackground::paint(p, QRectF(drawn.rect()), dark);
        p.end();
        // The veil's colour dominates: light stays light, dark stays dark.
        const int lightness = QColor(drawn.pixel(36, 31)).lightness();
        // The image started out transparent, so an opaque corner shows that the painting reaches
        // the edges.
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 255);
        if (dark)
            EXPECT_LT(lightness, 90);
        else
            EXPECT_GT(lightness, 200);
    }

    // From here PanelArt finds no photograph, and paint has to fall back to the background colour.
    ArtFolder empty;
    QImage plain(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&plain);
    PanelBackground::paint(p, QRectF(plain.rect()), true);
    p.end();
    EXPECT_EQ(QColor(plain.pixel(5, 5)).rgb(), Palette::background().dark.rgb())
        << "without the photograph: the plain colour, no veil";
}

// The background is prepared once per size and theme from a photograph
// decoded at about that size, so repaints (a blinking caret) only copy it.
TEST(PanelArt, TheBackgroundIsPreparedOncePerSizeAtThatSize) {
    // A tall, a wide and a very narrow size: the result has exactly the requested pixels whatever
    // their proportions.
    for (const QSize pixels : {QSize(440, 493), QSize(900, 200), QSize(33, 700)}) {
        const auto art = PanelArt::image(false, pixels);
        ASSERT_TRUE(art);
        EXPECT_EQ(art->size(), pixels);
    }

    auto paintAt = [](const QSize& size) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&drawn);
        PanelBackground::paint(p, QRectF(drawn.rect()), false);
        return drawn;
    };
    const int before = PanelArt::processedCount();
    // No other test in this file uses this size, so the first paint has to prepare it and raise
    // the count by one.
    const QImage first = paintAt(QSize(301, 207));
    const QImage again = paintAt(QSize(301, 207));
    EXPECT_EQ(PanelArt::processedCount(), before + 1) << "a repaint prepares nothing";
    EXPECT_EQ(first, again);
    EXPECT_GT(QColor(first.pixel(150, 100)).lightness(), 200) << "light theme, veiled";
    // 120 x 80 at a ratio of 2 is 240 x 160 pixels, the size of the image below. If prepare and
    // paint disagreed on that size, the paint would prepare again and the count would reach before
    // + 3.
    PanelBackground::prepare(QSize(120, 80), 2.0, true);
    EXPECT_EQ(PanelArt::processedCount(), before + 2);
    QImage hidpi(240, 160, QImage::Format_ARGB32_Premultiplied);
    hidpi.setDevicePixelRatio(2.0);
    QPainter p(&hidpi);
    PanelBackground::paint(p, QRectF(0, 0, 120, 80), true);
    p.end();
    EXPECT_EQ(PanelArt::processedCount(), before + 2) << "prepared ahead of the paint";
    // pixel() counts device pixels, so 120, 80 is the middle of the image and not its corner.
    EXPECT_LT(QColor(hidpi.pixel(120, 80)).lightness(), 90);
}
