/*
 * Plays the short animation for a new stamp in a window of its own above the menu bar. `show`
 * starts the fall at once and schedules the landing, the flight and the closing of the window with
 * `wait`, each timed from the call. Layer positions are relative to the screen's frame and y grows
 * upwards, so points shared with other parts of the screen are shifted by the frame's corner.
 */
#include "keepsakes/StampMoment.h"

#include "keepsakes/StampArt.h"
#include "notes/NoteCardView.h"
#include "notes/ReadingCard.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <algorithm>

namespace {

constexpr double kSize = 96;
constexpr double kTilt = -0.08;

LayerTransform turned(double scale, double rotation) {
    return LayerTransform{scale, scale, rotation, 0, 0};
}

}  // namespace

QPointF StampMoment::landing(const Screen& screen) {
    // Beside the letter being read, level with its top, on the side with room:
    // on the letter it would cover the words.
    const QSizeF card = NoteCardView::size();
    const QPointF reading = ReadingCard::readingPoint(screen);
    const double width = screen.frame.width();
    // Distance between the two centres: half the card, a gap of 16 and half the stamp. With a card
    // 300 wide it is 214; on a screen 1920 wide, a letter at x = 960 gets its stamp at 1174, while
    // one at 1700 would need 1962 and gets it on the left, at 1486.
    const double aside = card.width() / 2 + 16 + kSize / 2;
    const bool right = reading.x() + aside + kSize / 2 <= width;
    const double x =
        std::clamp(reading.x() + (right ? aside : -aside), kSize / 2, width - kSize / 2);
    // The stamp is 1.2 x kSize high, so 0.6 x kSize is half its height and the two top edges line
    // up.
    return QPointF(x, reading.y() + card.height() / 2 - kSize * 0.6);
}

std::optional<QPointF>& StampMoment::menuBarAnchor() {
    return Geo::menuBarAnchor();
}

void StampMoment::show(const Stamp& stamp) {
    const Screen screen = Geo::primary();
    const QRectF& f = screen.frame;
    auto window = StageWindow::make(f, WindowLevel::aboveMenuBar, false);
    window->show();

    LayerPtr art = StampArt::layer(stamp, kSize, true, screen.backingScale);
    const QPointF centre = landing(screen);
    art->setPosition(centre);
    art->setTransform(turned(2.4, -0.35));
    art->setOpacity(0);
    window->root()->addSublayer(art);

    // It falls onto the screen.
    animate(*art, "opacity", 1.0, 0.1, Timing::EaseInEaseOut);
    animate(*art, "transform", turned(1, kTilt), kLands, Timing::EaseIn);

    wait(kLands, [art, centre, screen, title = stamp.title, emoji = stamp.emoji] {
        Sfx::play("Pop", 0.5f);
        // Every keyframe keeps the tilt, so only the scale bounces.
        keyframes(*art, "transform",
                  {turned(1, kTilt), turned(0.9, kTilt), turned(1.04, kTilt), turned(1, kTilt)},
                  0.3, 0, "bounce");
        const QPointF below = centre + screen.frame.topLeft() - QPointF(0, 150);
        Toast::show(T("Yeni pul: %@ %@", title, emoji), below, screen);
    });
    // The anchor is looked up when the flight starts, not when `show` is called. Without one, the
    // stamp heads for the top right corner.
    wait(kFlies, [art, screen] {
        const QRectF& f = screen.frame;
        const QPointF target = menuBarAnchor() ? *menuBarAnchor() - f.topLeft()
                                               : QPointF(f.width() - 60, f.height() - 12);
        move(*art, target, 0.55, Timing::EaseIn);
        animate(*art, "transform", turned(0.15, kTilt), 0.55, Timing::EaseIn);
    });
    // The flight ends at 1.8 + 0.55 = 2.35 seconds; kGone has to stay later than that or the
    // window closes in mid-flight.
    wait(kGone, [window] { window->dismiss(); });
}
