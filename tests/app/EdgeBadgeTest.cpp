/*
 * Drives the one shared badge on a fake 1440 x 900 screen and checks where it sits, what it draws,
 * when it hides and how a click is told from a drag. A test that needs the live badge makes a
 * Badge, which puts in its own callbacks, then sends hub signals, visibility changes or pointer
 * calls and reads the layers back. The badge and the settings outlive each test, so the helper
 * resets them when it is made and again when it goes.
 */
#include "app/EdgeBadge.h"
#include "platform/LayerRenderer.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "stage/Anim.h"
#include "stage/StageWindow.h"
#include "support/TestEnv.h"

#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// The usable area of a 1440 x 900 screen under a 24-pt top panel.
const QRectF kVisible(0, 0, 1440, 876);

// The shared badge, started once on a fake screen, with what the shell
// would give it replaced by the test's own.
// What the badge asked to be called with when the front window changes.
std::function<void()>& frontChanged() {
    // Held in a static so that the callback stays within reach after the Badge that received it is
    // gone.
    static std::function<void()> changed;
    return changed;
}

// Only one Badge may live at a time: each one replaces the shared badge's callbacks with ones that
// read its own fields.
struct Badge {
    int unseen = 0;
    bool fullScreen = false;
    int opened = 0;

    Badge() {
        Screen screen;
        screen.name = "fake";
        screen.frame = QRectF(0, 0, 1440, 900);
        screen.visibleFrame = kVisible;
        Screens::setFake(QList<Screen>{screen});
        // With neither key stored the badge is switched on and rests at the default height of 0.7.
        Settings::remove("edgeBadge");
        Settings::remove("edgeBadgeY");
        EdgeBadge& b = EdgeBadge::shared();
        b.visibleFrame = [] { return kVisible; };
        b.frontIsFullScreen = [this] { return fullScreen; };
        b.watchFrontWindow = [](std::function<void()> changed) {
            frontChanged() = std::move(changed);
        };
        b.unseen = [this] { return unseen; };
        b.onOpen = [this] { ++opened; };
        b.start();
        // A pulse left by an arrival in an earlier test of this process.
        b.circle()->removeAllAnimations();
        // Hidden and shown again: placed afresh from the stored position.
        b.panelVisibility(true);
        b.panelVisibility(false);
    }
    ~Badge() {
        Settings::remove("edgeBadge");
        Settings::remove("edgeBadgeY");
        EdgeBadge::shared().panelVisibility(false);
        Screens::setFake(std::nullopt);
    }
    // Both operators lead to the shared badge, so badge->frame() asks the real one while
    // badge.unseen is a field of this helper.
    EdgeBadge& operator*() { return EdgeBadge::shared(); }
    EdgeBadge* operator->() { return &EdgeBadge::shared(); }
};

}  // namespace

TEST(EdgeBadge, FrameSitsHalfOffTheRightEdgeAtTheStoredHeight) {
    // The panel can rise by 876 - 66 = 810 pt before its top would leave the visible frame, and
    // the position is a share of that: 0.7 gives y = 567.
    struct Row {
        const char* name;
        double position;
        double y;
    } rows[] = {
        {"default 0.7", 0.7, 0.7 * (876 - 66)},
        {"bottom", 0, 0},
        {"top", 1, 876 - 66},
        {"below 0 clamps to the bottom", -0.5, 0},
        {"above 1 clamps to the top", 3, 876 - 66},
    };
    for (const Row& r : rows) {
        // The disc's centre (x + 12 + 21) lies on the right edge.
        EXPECT_EQ(EdgeBadge::frameOnEdge(kVisible, r.position), QRectF(1440 - 33, r.y, 66, 66))
            << r.name;
    }
    EXPECT_DOUBLE_EQ(EdgeBadge::position(), 0.7) << "nothing stored";
    // A stored text that is no number counts as nothing stored, so the default applies.
    Settings::set("edgeBadgeY", "not a number");
    EXPECT_DOUBLE_EQ(EdgeBadge::position(), 0.7);
    Settings::remove("edgeBadgeY");
}

TEST(EdgeBadge, LayersAndTheCountBubble) {
    Badge badge;
    EXPECT_EQ(badge->frame(), QRectF(1407, 0.7 * 810, 66, 66));
    // The disc is centred in the 66-pt panel: 12 + 42 + 12 = 66.
    EXPECT_EQ(badge->circle()->frame(), QRectF(12, 12, 42, 42));
    EXPECT_EQ(badge->logo()->frame(), QRectF(2, 10, 22, 22));
    EXPECT_FALSE(badge->logo()->contents().isNull()) << "the app_logo icon";

    // One character leaves the bubble as wide as it is high, 16 pt; the two characters of 9+ widen
    // it to 21.
    struct Row {
        int unseen;
        bool bubble;
        const char* text;
        double width;
    } rows[] = {{0, false, "0", 16},
                {1, true, "1", 16},
                {9, true, "9", 16},
                {10, true, "9+", 21},
                {120, true, "9+", 21}};
    for (const Row& r : rows) {
        badge.unseen = r.unseen;
        // Changing the field alone tells the badge nothing; this signal makes it ask for the count
        // again.
        emit NotificationHub::shared().vendrixDataChanged();
        EXPECT_EQ(!badge->countBubble()->hidden(), r.bubble) << r.unseen;
        // For a count of 0 the text is not compared, since the bubble is hidden.
        if (r.bubble) {
            EXPECT_EQ(badge->count()->string(), r.text) << r.unseen;
        }
        // These coordinates are the disc's, with y up: the bubble reaches from 28 to 44, which is
        // 2 pt above the disc's top at 42.
        EXPECT_EQ(badge->countBubble()->frame(), QRectF(0, 28, r.width, 16)) << r.unseen;
        EXPECT_EQ(badge->count()->frame(), QRectF(0, 1, r.width, 14)) << r.unseen;
    }
    EXPECT_FALSE(badge->circle()->animation("transform")) << "a data change does not pulse";
}

// How much rose ink an image holds inside `shape`: the sum of green taken
// away from white.
static double inkIn(const QImage& image, const QPainterPath& shape) {
    double ink = 0;
    // Cut to the image, because a shape may reach past it and pixelColor needs a position inside.
    const QRect box = shape.boundingRect().toAlignedRect() & image.rect();
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            // A pixel belongs to the shape when its centre does, hence the 0.5. A white pixel adds
            // 0, one with a green of 55 adds 200.
            if (shape.contains(QPointF(x + 0.5, y + 0.5)))
                ink += 255 - image.pixelColor(x, y).green();
        }
    }
    return ink;
}

// Each count drawn on the badge, at 1x and 2x, shows whole on the white
// bubble: it holds as much ink as the same text drawn alone on white, so
// nothing is drawn over it and no part of it lies outside.
TEST(EdgeBadge, EveryCountIsDrawnWholeInsideItsBubble) {
    Badge badge;
    // When this variable names a folder the images are also saved there to be looked at; the
    // checks do not depend on it.
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    for (const double scale : {1.0, 2.0}) {
        // 1 to 9 are drawn as themselves, and 10 stands for the larger counts, which all read 9+.
        for (int n = 1; n <= 10; ++n) {
            badge.unseen = n;
            emit NotificationHub::shared().vendrixDataChanged();
            const QString text = EdgeBadge::countText(n);
            const QString what = QString("%1 at %2x").arg(text).arg(scale);
            const QImage image =
                LayerRenderer::renderImage(*badge->window()->root(), QSize(66, 66), scale, 1e9);
            if (!shots.isEmpty()) {
                image.save(QString("%1/badge-%2-%3x.png").arg(shots, text).arg(int(scale)));
            }
            // The bubble in the image (y down) from its frame on the circle.
            const QRectF f = badge->countBubble()->frame();
            // The disc's offset of 12 is added and y is turned over. For a one-digit bubble at 2x,
            // bottom() is 44, so its top in the image is (66 - 12 - 44) * 2 = 20 and its left edge
            // 12 * 2 = 24.
            const QRectF bubble((12 + f.x()) * scale, (66 - 12 - f.bottom()) * scale,
                                f.width() * scale, f.height() * scale);
            QPainterPath inside;
            // Drawn in by one pixel on each side, so that the bubble's soft edge, mixed with the
            // colour behind it, does not count as ink.
            inside.addRoundedRect(bubble.adjusted(1, 1, -1, -1), 7 * scale, 7 * scale);

            // The same text alone, on a white field with room around it.
            LayerPtr field = plain();
            field->setFrame(QRectF(0, 0, 60, 40));
            field->setBackgroundColor(Qt::white);
            LayerPtr alone = plain(LayerKind::Text);
            alone->setFrame(QRectF(10, 10, 40, 20));
            // Font, size and colour are taken from the badge's own text layer, so the two sums
            // differ only if something covers or cuts the text.
            alone->setFont(badge->count()->font());
            alone->setFontSize(badge->count()->fontSize());
            alone->setForegroundColor(badge->count()->foregroundColor());
            alone->setString(text);
            field->addSublayer(alone);
            QPainterPath all;
            all.addRect(0, 0, 60 * scale, 40 * scale);
            const double expected =
                inkIn(LayerRenderer::renderImage(*field, QSize(60, 40), scale, 1e9), all);
            // The 5 % leaves room for glyph edges that fall differently on the pixels at the two
            // places.
            EXPECT_NEAR(inkIn(image, inside), expected, expected * 0.05) << what.toStdString();
        }
    }
}

TEST(EdgeBadge, HiddenWhilePanelOpenFullScreenOrSwitchedOff) {
    Badge badge;
    ASSERT_TRUE(badge->isShown());

    badge->panelVisibility(true);
    EXPECT_FALSE(badge->isShown()) << "panel open";
    emit NotificationHub::shared().vendrixArrived();
    // Searched by key path, since an animation may be stored under a key other than its path.
    for (const QString& key : badge->circle()->animationKeys()) {
        EXPECT_NE(badge->circle()->animation(key)->keyPath, "transform") << "no pulse while hidden";
    }
    badge->panelVisibility(false);
    EXPECT_TRUE(badge->isShown()) << "the panel's closing brings it back";
    EXPECT_TRUE(badge->circle()->animation("opacity")) << "with a fade-in";

    // Told by the front window's changes, not by polling it.
    ASSERT_TRUE(frontChanged());
    badge.fullScreen = true;
    // The first brackets fetch the stored callback, the second ones call it.
    frontChanged()();
    EXPECT_FALSE(badge->isShown()) << "another program's full-screen window";
    badge.fullScreen = false;
    frontChanged()();
    EXPECT_TRUE(badge->isShown());

    EdgeBadge::setEnabled(false);
    EXPECT_FALSE(badge->isShown()) << "switched off: hidden at once";
    // Stored while the badge is off: if it came back where it was, its y would still be 567 and
    // the last check would fail.
    Settings::set("edgeBadgeY", 0.0);
    EdgeBadge::setEnabled(true);
    EXPECT_TRUE(badge->isShown());
    EXPECT_EQ(badge->frame().y(), 0) << "shown again at the stored place";
}

TEST(EdgeBadge, AnArrivalPulsesTheShownDisc) {
    Badge badge;
    badge.unseen = 3;
    emit NotificationHub::shared().vendrixArrived();
    const LayerAnimation* pulse = nullptr;
    for (const QString& key : badge->circle()->animationKeys()) {
        const LayerAnimation* a = badge->circle()->animation(key);
        // The disc can also carry the opacity fade, so both the path and the keyframe type have to
        // match.
        if (a->keyPath == "transform" && a->type == LayerAnimation::Type::Keyframe) pulse = a;
    }
    ASSERT_TRUE(pulse);
    EXPECT_DOUBLE_EQ(pulse->duration, 0.6);
    ASSERT_EQ(pulse->values.size(), 5);
    // std::get throws if the value holds another type, which fails the test as well.
    EXPECT_EQ(std::get<LayerTransform>(pulse->values[1]), LayerTransform::scale(1.2));
    EXPECT_EQ(badge->count()->string(), "3");
}

TEST(EdgeBadge, ASmallMoveIsAClickALargerOneADrag) {
    // From y = 567 a drag of 4 pt ends at 571 and stores 571 / 810, about 0.705. One of 2000 pt is
    // stopped at 810 and stores 1.
    struct Row {
        const char* name;
        double moveBy;
        bool opens;
        std::optional<double> stored;
    } rows[] = {
        {"no move", 0, true, std::nullopt},
        {"3 pt: still a click", 3, true, std::nullopt},
        {"4 pt: a drag", 4, false, (0.7 * 810 + 4) / 810},
        {"past the top: stops there", 2000, false, 1.0},
        {"past the bottom: stops there", -2000, false, 0.0},
    };
    for (const Row& r : rows) {
        // A new Badge for each row forgets the stored height, so every row starts at 567 with
        // opened at 0.
        Badge badge;
        const QRectF start = badge->frame();
        const QPointF at = start.center();
        badge->pointerDown(at);
        badge->pointerDragged(at + QPointF(0, r.moveBy));
        badge->pointerUp(at + QPointF(0, r.moveBy));
        EXPECT_EQ(badge.opened, r.opens ? 1 : 0) << r.name;
        if (r.stored) {
            // The fallback of -1 lies outside the range 0 to 1, so a drag that stored nothing
            // fails here.
            EXPECT_NEAR(Settings::number("edgeBadgeY", -1), *r.stored, 1e-9) << r.name;
        } else {
            EXPECT_FALSE(Settings::contains("edgeBadgeY")) << r.name;
        }
        EXPECT_EQ(badge->frame().x(), start.x()) << r.name << ": only vertical";
    }
}

TEST(EdgeBadge, OnlyTheDiscTakesThePointer) {
    EXPECT_TRUE(EdgeBadge::hits({33, 33}));
    // This point is about 31.8 pt from the centre at (33, 33) and counts, while (5, 33) is only 28
    // pt away and does not: the area that takes the pointer is no circle round the centre.
    EXPECT_TRUE(EdgeBadge::hits({10.5, 10.5}));
    EXPECT_FALSE(EdgeBadge::hits({5, 33}));
    EXPECT_FALSE(EdgeBadge::hits({60, 60}));
}
