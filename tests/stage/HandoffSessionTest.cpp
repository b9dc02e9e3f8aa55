/*
 * Checks the pictures that go with a hand-off: a white card with a red symbol, a framed photo, and
 * the choice between them by what a drag carries. Each picture is asked for in points and comes
 * back with two pixels per point, so 54 gives 108 by 108. The tests probe single pixels and the
 * box around the red ones, and so need no stored reference images.
 */
#include "stage/HandoffSession.h"
#include "stage/Hearts.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

bool transparent(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) == 0;
}

// The loose limits accept shades of red but reject the white tile, whose green is 255, and faint
// antialiased edges.
bool reddish(QRgb c) {
    return qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 150;
}

// The box around the red pixels.
QRect redBox(const QImage& image) {
    // Stays empty when no pixel is red, which is how the tests tell a bare tile from one with a
    // symbol.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (reddish(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// A photo whose outer quarters (left and right, or top and bottom) are blue
// and whose middle half is green: a centred crop of a 2:1 photo is all green.
QImage stripes(int w, int h, bool across) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division gives the quarter, 0 to 3, that the pixel lies in. Quarters 1 and 2
            // form the green middle.
            const int at = across ? x * 4 / w : y * 4 / h;
            image.setPixel(x, y, at == 1 || at == 2 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        }
    return image;
}

}  // namespace

TEST(HandoffSessionImages, ACardIsAWhiteTileWithTheSymbolInItsMiddleHalf) {
    const QImage card = HandoffSession::card("paperplane.fill", 54);
    ASSERT_EQ(card.size(), QSize(108, 108));
    // The four corners and (8, 8) lie outside the tile, which is inset and does not fill the
    // image.
    for (auto [x, y] : {std::pair{0, 0}, {107, 0}, {0, 107}, {107, 107}, {8, 8}})
        EXPECT_TRUE(transparent(card, x, y)) << x << "," << y;
    EXPECT_EQ(card.pixel(54, 10), qRgb(255, 255, 255)) << "the tile";
    const QRect red = redBox(card);
    ASSERT_FALSE(red.isEmpty());
    // Half of 108 is 54, centred from 27 to 80.
    EXPECT_TRUE(QRect(27, 27, 54, 54).contains(red)) << "inside the centred half box";
    EXPECT_GT(red.width(), 30);

    const QImage bare = HandoffSession::card("no.such.symbol", 54);
    ASSERT_EQ(bare.size(), QSize(108, 108));
    EXPECT_TRUE(redBox(bare).isEmpty()) << "an unknown symbol leaves the bare tile";
    EXPECT_EQ(bare.pixel(54, 54), qRgb(255, 255, 255));

    // 0.2 points come to 0.4 pixels, which leaves no whole pixel to draw on.
    EXPECT_TRUE(HandoffSession::card("gift.fill", 0.2).isNull()) << "no pixel, no card";
}

TEST(HandoffSessionImages, APolaroidCropsThePhotoEquallyIntoItsSquareWindow) {
    struct Row {
        const char* name;
        QImage photo;
    };
    // A 400 by 200 photo is cropped to its middle 200 by 200, x 100 to 300, which is just the
    // green half. The portrait does the same from top to bottom, and the square loses nothing.
    const Row rows[] = {{"landscape", stripes(400, 200, true)},
                        {"portrait", stripes(200, 400, false)},
                        {"square", stripes(300, 300, true)}};
    for (const Row& row : rows) {
        const QImage p = HandoffSession::polaroid(row.photo, 54);
        ASSERT_EQ(p.size(), QSize(108, 108)) << row.name;
        // Window: x 15.9..92.1, y (from the top) 6.8..83.0; frame 8.6..99.4 wide.
        EXPECT_TRUE(transparent(p, 2, 54)) << row.name << ": around the frame";
        EXPECT_EQ(p.pixel(54, 95), qRgb(255, 255, 255)) << row.name << ": the wide strip";
        EXPECT_EQ(p.pixel(54, 45), qRgb(0, 255, 0)) << row.name << ": the middle";
        // Picks a pixel just inside the window on the side where blue would show: the left edge
        // for upright stripes, the top edge for level ones. The square counts as across, which
        // matches how its stripes were drawn.
        const bool across = row.photo.width() >= row.photo.height();
        const QRgb edge = across ? p.pixel(18, 45) : p.pixel(54, 9);
        if (row.photo.width() != row.photo.height())
            EXPECT_EQ(edge, qRgb(0, 255, 0))
                << row.name << ": the outer quarters were cropped away";
        else
            EXPECT_EQ(edge, qRgb(0, 0, 255)) << row.name << ": a square fills exactly";
    }
    EXPECT_TRUE(HandoffSession::polaroid(QImage(), 54).isNull()) << "no photo, not even a frame";
}

TEST(HandoffSessionImages, WhatADragCarriesChoosesItsPicture) {
    QMimeData text;
    text.setText("hello");
    EXPECT_EQ(redBox(HandoffSession::itemImage(text, 54)).isEmpty(), false);
    QMimeData link;
    link.setUrls({QUrl("https://example.org")});
    // QImage compares by content, so a separately drawn card with the same symbol is equal. A link
    // gets the paper plane and plain text the envelope.
    EXPECT_EQ(HandoffSession::itemImage(link, 54), HandoffSession::card("paperplane.fill", 54));
    EXPECT_EQ(HandoffSession::itemImage(text, 54), HandoffSession::card("envelope.fill", 54));
    QMimeData nothing;
    // A drag with neither text nor links has no picture, so the result is a null image and not a
    // bare tile.
    EXPECT_TRUE(HandoffSession::itemImage(nothing, 54).isNull());
}
