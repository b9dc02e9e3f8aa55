/*
 * Checks the picture of a stamp, then the short show a new stamp gets. The art is inspected layer
 * by layer and as a rendered image; the show runs on virtual time by counting live stage windows
 * and reading where the art ends up. The menu bar anchor is static state shared by the tests, so
 * those that set it also reset it.
 */
#include "keepsakes/StampArt.h"
#include "keepsakes/StampMoment.h"
#include "notes/NoteCardView.h"
#include "notes/Stamp.h"
#include "platform/RunLoop.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(StampArt, ALockedStampShowsAPadlockOnGreyAndKeepsItsTitle) {
    const Stamp stamp = *Stamp::find("anniversary");
    for (bool earned : {true, false}) {
        LayerPtr root = StampArt::layer(stamp, 100, earned, 2);
        // The height is 1.2 times the width asked for, and the picture is inset by 10 on each
        // side, leaving 80 x 100.
        EXPECT_EQ(root->bounds(), QRectF(0, 0, 100, 120));
        const LayerPtr& picture = root->sublayers().at(1);
        EXPECT_EQ(picture->frame(), QRectF(10, 10, 80, 100));
        EXPECT_EQ(picture->backgroundColor(),
                  earned ? stamp.color : QColor::fromRgbF(0.78, 0.78, 0.78));
        EXPECT_EQ(picture->sublayers().at(0)->string(),
                  earned ? stamp.emoji : QString::fromUtf8("\U0001F512"));
        EXPECT_EQ(picture->sublayers().at(1)->string(), stamp.title);
    }
    const QImage image = StampArt::image(stamp, 100, true);
    // 224 x 264 is 112 x 132 doubled: 6 points more on each side than the 100 x 120 art. Pixel
    // (112, 132) is therefore the centre.
    EXPECT_EQ(image.size(), QSize(224, 264));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);      // the margin
    EXPECT_GT(image.pixelColor(112, 132).alpha(), 0);  // the picture
}

TEST(StampMoment, FliesToTheMenuBarAnchorOrTheTopRightCorner) {
    for (const std::optional<QPointF>& anchor :
         {std::optional<QPointF>{}, std::optional<QPointF>(QPointF(700, 880))}) {
        VirtualTime vt;
        StampMoment::menuBarAnchor() = anchor;
        const Screen screen = Geo::primary();
        const int before = StageWindow::live().size();
        StampMoment::show(*Stamp::find("sharer"));
        ASSERT_EQ(StageWindow::live().size(), before + 1);
        StageWindow* window = StageWindow::live().last();
        const LayerPtr art = window->root()->sublayers().back();
        RunLoop::advance(StampMoment::kFlies + 0.1);
        // The anchor is a global point while the art lives in its window, so the screen's origin
        // is taken off. Y grows upwards here: height - 12 is near the top.
        const QPointF expected =
            anchor ? *anchor - screen.frame.topLeft()
                   : QPointF(screen.frame.width() - 60, screen.frame.height() - 12);
        EXPECT_EQ(art->position(), expected);
        // Together with the first advance this reaches kGone + 0.1, just past the moment the
        // window must be gone.
        RunLoop::advance(StampMoment::kGone - StampMoment::kFlies);
        EXPECT_EQ(StageWindow::live().size(), before);
    }
    StampMoment::menuBarAnchor().reset();
}

// The letter being read sits at the reading point; a new stamp lands beside
// it, whole on the screen, wherever the menu bar's heart puts the letter.
TEST(StampMoment, LandsBesideTheLetterBeingReadNotOnItsWords) {
    const Screen screen = Geo::primary();
    const QSizeF card = NoteCardView::size();
    // Near the left edge, in the middle and near the right edge, so the free side changes.
    for (const double anchorX : {40.0, screen.frame.width() / 2, screen.frame.width() - 40}) {
        StampMoment::menuBarAnchor() = QPointF(screen.frame.x() + anchorX, 880);
        const QPointF reading = Geo::readingPoint(screen, card);
        const QRectF letter(reading - QPointF(card.width() / 2, card.height() / 2), card);
        const QPointF at = StampMoment::landing(screen);
        // The landing point is the stamp's centre; 48 and 57.6 are half of a 96 wide stamp with
        // the same 1.2 ratio.
        const QRectF stamp(at - QPointF(48, 57.6), QSizeF(96, 115.2));
        EXPECT_FALSE(stamp.intersects(letter)) << anchorX;
        EXPECT_TRUE(QRectF(QPointF(), screen.frame.size()).contains(stamp)) << anchorX;
    }
    StampMoment::menuBarAnchor().reset();
}
