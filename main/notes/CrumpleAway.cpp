/*
 * Plays the exit of a finished note as a fixed timeline: run() builds the layers at once and
 * schedules each later step with wait(), timed from the call. The card shrinks and fades while a
 * paper ball appears at the same centre, then the character enters from the right, takes the ball
 * and leaves with it. The steps share the layers through captured pointers, and standX and foot so
 * that they agree on where the character stands. Shortening a move or shifting a start time means
 * checking the step after it, because nothing waits for a move to finish.
 */
#include "notes/CrumpleAway.h"

#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Puppet.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QRandomGenerator>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

double uniform(double lo, double hi) {
    return lo + QRandomGenerator::global()->generateDouble() * (hi - lo);
}

QPointF polar(double radius, double angle) {
    return QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

// A crumpled ball of the card's paper, different every time, centred on
// its position.
LayerPtr paperBall(double r, double scaleFactor) {
    LayerPtr ball = plain(LayerKind::Shape);
    QPainterPath outline;
    for (int i = 0; i < 11; ++i) {
        // The eleven corners sit at even angles, about 33 degrees apart, and only their distance
        // varies, so the outline cannot cross itself. For r = 15 the corners lie between 12.3 and
        // 16.2 from the centre.
        const QPointF p = polar(r * uniform(0.82, 1.08), i * 2 * std::numbers::pi / 11);
        if (i == 0)
            outline.moveTo(p);
        else
            outline.lineTo(p);
    }
    outline.closeSubpath();
    ball->setPath(outline);
    ball->setFillColor(NoteCardView::paper());
    ball->setStrokeColor(QColor::fromRgbF(0.62f, 0.62f, 0.62f));
    ball->setLineWidth(1.2);
    ball->setLineJoin(Qt::RoundJoin);
    ball->setContentsScale(scaleFactor);
    ball->setShadow(Qt::black, 0.3, 3, QSizeF(0, -2));

    LayerPtr creases = plain(LayerKind::Shape);
    QPainterPath lines;
    for (int i = 0; i < 4; ++i) {
        const double a = uniform(0, 2 * std::numbers::pi);
        const double length = r * uniform(0.5, 0.8);
        // Each crease starts near the middle and ends 0.4 rad further round, at 0.5 to 0.8 r,
        // which is less than the 0.82 r of the closest possible corner.
        lines.moveTo(polar(0.15 * r, a));
        lines.lineTo(polar(length, a + 0.4));
    }
    creases->setPath(lines);
    creases->setFillColor(Qt::transparent);
    creases->setStrokeColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    creases->setLineWidth(1);
    ball->addSublayer(creases);
    return ball;
}

// Puts a layer somewhere at once, ending any move under way.
void place(Layer& layer, QPointF at) {
    layer.removeAnimation("position");
    layer.setPosition(at);
}

}  // namespace

namespace CrumpleAway {

void run(const Reminder& reminder, const QRectF& from, double scale, const Screen& screen) {
    const double k = Sprites::k();
    const QRectF& f = screen.frame;
    auto overlay = StageWindow::make(f, WindowLevel::aboveMenuBar, false);
    overlay->show();
    const LayerPtr& root = overlay->root();
    // Layers here are placed relative to the overlay, so the global centre loses the screen's
    // origin. With y up, topLeft() is the corner with the smallest x and y, the bottom left of the
    // screen.
    const QPointF centre = from.center() - f.topLeft();

    NoteCardView card(reminder, screen.backingScale);
    LayerPtr sheet = card.layer();
    sheet->setPosition(centre);
    sheet->setTransform({scale, scale, PinBoard::tilt(reminder.id), 0, 0});
    root->addSublayer(sheet);
    animate(*sheet, "transform", LayerTransform{0.1, 0.08, 1.3, 0, 0}, 0.35, Timing::EaseIn);
    animate(*sheet, "opacity", 0.0, 0.35, Timing::EaseIn);
    Sfx::play("Pop", 0.35f);

    LayerPtr ball = paperBall(15 * k, screen.backingScale);
    ball->setPosition(centre);
    // Hidden until the step at 0.2 s, so that it fades in while the card, which takes 0.35 s, is
    // still fading out.
    ball->setOpacity(0);
    root->addSublayer(ball);

    auto puppet = std::make_shared<Puppet>(Pose::sideHold, QPointF(0.5, 0), screen.backingScale);
    const double w = puppet->size().width(), h = puppet->size().height();
    const double floor = Geo::bottomEdge(screen) - f.y();
    // Puts the note's centre at 55% of the character's height, but never lets the feet go below
    // the floor. With h = 100 and floor 0, a centre at 300 gives foot 245, while a centre at 40
    // would give -15 and is raised to 0.
    const double foot = std::max(floor, centre.y() - 0.55 * h);
    // The holder's x is the middle of the figure, so its right side stands 2 pt inside the screen
    // edge.
    const double standX = f.width() - 2 - w / 2;
    puppet->holder()->setPosition(QPointF(f.width() + w, foot));
    root->addSublayer(puppet->holder());

    wait(0.2, [ball] {
        animate(*ball, "opacity", 1.0, 0.12);
        keyframes(*ball, "transform.scale", {0.4, 1.15, 1.0}, 0.25);
    });
    wait(0.3, [puppet, standX, foot] {
        move(*puppet->holder(), QPointF(standX, foot), 0.3, Timing::EaseInEaseOut, Spring::soft);
    });
    wait(0.8, [puppet, ball, standX, foot, h] {
        puppet->setPose(Pose::catching);
        // The walk was given 0.3 s from 0.3 s on; placing the holder ends what is left of it, so
        // the catch happens at the exact spot the ball flies to.
        place(*puppet->holder(), QPointF(standX, foot));
        puppet->squash(0.08);
        move(*ball, QPointF(standX, foot + 0.95 * h), 0.3, Timing::EaseOut);
    });
    wait(1.15, [puppet, ball, standX, foot, h] {
        puppet->setPose(Pose::carry);
        place(*puppet->holder(), QPointF(standX, foot));
        // Lifts the ball from 0.95 h to 12 pt above the character's full height, for carrying.
        move(*ball, QPointF(standX, foot + h + 12), 0.15, Timing::EaseInEaseOut);
        puppet->squash(0.08);
        Sfx::play("Tink", 0.3f);
    });
    wait(1.6, [puppet, ball, standX, foot, w, from, screen] {
        // Works out as the screen width plus w / 2 + 38, so the whole figure clears the edge. With
        // a width of 1440 and w = 80, standX is 1398 and away 1518, which leaves the figure's left
        // side at 1478. The move ends at 2.0 s, just before the overlay is dismissed.
        const double away = standX + w + 40;
        move(*puppet->holder(), QPointF(away, foot), 0.4, Timing::EaseIn);
        move(*ball, QPointF(away, ball->position().y()), 0.4, Timing::EaseIn);
        // The toast takes global coordinates, unlike the layers above, so the screen's origin is
        // added here and `from` is used unshifted.
        Toast::show(T("Tamamlandı ✓"),
                    QPointF(screen.frame.x() + screen.frame.width() - 110, from.center().y()),
                    screen);
    });
    // The card, the ball and the character go with the window.
    wait(kSeconds, [overlay] { overlay->dismiss(); });
}

}  // namespace CrumpleAway
