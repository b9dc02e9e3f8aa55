/*
 * Shows a received item in two windows: a plane crosses a screen-sized one, then the card opens in
 * a smaller one. play() starts the flight and, when its time is up, calls showCard(), which sizes
 * the card by its content, lays out the buttons with their click areas and starts the closing
 * timer. The timers and button actions look the scene up weakly and do nothing once it is gone.
 * Buttons, timer and hurry() all end in close(), which reports back at most once.
 */
#include "moments/ReceivedClipScene.h"

#include "notes/SharedDrawer.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/OutsideImage.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QDesktopServices>
#include <QFontMetricsF>

#include <cmath>

namespace {

QPointF cubic(QPointF a, QPointF b, QPointF c, QPointF d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The derivative of cubic(), needed for its direction. At t = 0 it is 3(b - a), so the plane sets
// off facing the first control point.
QPointF cubicSlope(QPointF a, QPointF b, QPointF c, QPointF d, double t) {
    const double u = 1 - t;
    return 3 * u * u * (b - a) + 6 * u * t * (c - b) + 3 * t * t * (d - c);
}

QFont systemFont(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

LayerPtr textLayer(const QString& text, const QFont& font, double size, const QColor& color,
                   double scale) {
    LayerPtr layer = plain(LayerKind::Text);
    layer->setString(text);
    layer->setFont(font);
    layer->setFontSize(size);
    layer->setForegroundColor(color);
    layer->setContentsScale(scale);
    return layer;
}

QColor white(double level) {
    return QColor::fromRgbF(level, level, level);
}

}  // namespace

ReceivedClipScene::ReceivedClipScene(SharedItem item) : item_(std::move(item)) {}

// Takes down whatever window is still up but does not run the done callback; only close() does
// that.
ReceivedClipScene::~ReceivedClipScene() {
    if (flight_) flight_->dismiss();
    if (card_) card_->dismiss();
}

std::function<void(const QUrl&)>& ReceivedClipScene::linkOpener() {
    return Services::get<Hooks>().linkOpener;
}

void ReceivedClipScene::play(std::function<void()> done) {
    done_ = std::move(done);
    const Screen screen = Geo::primary();
    const QRectF& f = screen.frame;
    flight_ = StageWindow::make(f, WindowLevel::aboveMenuBar, false);
    flight_->show();
    emit NotificationHub::shared().vendrixArrived();

    const QRectF& visible = screen.visibleFrame;
    const QPointF S = Geo::heartAnchor(screen);
    // Keeps the landing point 170 from either side, which leaves 20 beside the 300-wide card
    // window. On a visible area from 0 to 1440 a heart at 1400 gives 1270, and the window spans
    // 1120 to 1420.
    const QPointF L(std::min(std::max(S.x(), visible.left() + 170), visible.right() - 170),
                    visible.bottom() - 110);
    // The flight window covers the screen's frame, so its layers need positions relative to that
    // frame's corner. L stays in screen coordinates for placing the card window later.
    const QPointF origin = f.topLeft();
    const QPointF s = S - origin, l = L - origin;
    const QPointF c1(s.x() - 90, s.y() - 40), c2(l.x() - 80, l.y() + 30);

    LayerPtr plane = plain();
    plane->setContents(HandoffSession::card("paperplane.fill", 54));
    plane->setContentsGravity(ContentsGravity::ResizeAspect);
    plane->setContentsScale(screen.backingScale);
    plane->setBounds(QRectF(0, 0, 54, 54));
    // The curve ends on this same point, so the plane's own position and the animation agree when
    // the flight is over.
    plane->setPosition(l);
    flight_->root()->addSublayer(plane);

    // Ease-in-ease-out along the curve, turned with its direction.
    LayerAnimation fly, turn;
    fly.type = turn.type = LayerAnimation::Type::Keyframe;
    fly.keyPath = "position";
    turn.keyPath = "transform";
    fly.duration = turn.duration = kFlightSeconds;
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i) {
        // The easing is already in u, so the steps between values are linear. 33 values have 32
        // gaps, which is why no timing function is added for i = 0.
        const double u = timingCurve(Timing::EaseInEaseOut, double(i) / kSteps);
        fly.values << cubic(s, c1, c2, l, u);
        const QPointF slope = cubicSlope(s, c1, c2, l, u);
        turn.values << LayerTransform::rotationZ(std::atan2(slope.y(), slope.x()));
        if (i > 0) fly.timingFunctions << Timing::Linear;
        if (i > 0) turn.timingFunctions << Timing::Linear;
    }
    plane->addAnimation(fly, "fly");
    plane->addAnimation(turn, "turn");
    Sfx::play("Blow", 0.3f);

    const std::weak_ptr<ReceivedClipScene> self = weak_from_this();
    wait(kFlightSeconds, [self, plane, L, screen] {
        auto scene = self.lock();
        if (!scene) return;
        Sfx::play("Pop", 0.4f);
        animate(*plane, "opacity", 0.0, 0.15);
        scene->showCard(L, screen);
        // The flight window stays 0.3 s longer so that the plane's 0.15 s fade can finish in it.
        wait(0.3, [self] {
            auto scene = self.lock();
            if (scene && scene->flight_) {
                scene->flight_->dismiss();
                scene->flight_.reset();
            }
        });
    });
}

void ReceivedClipScene::showCard(QPointF L, const Screen& screen) {
    const double scale = screen.backingScale;
    const QFont body = systemFont(15, QFont::Medium);
    std::optional<QImage> picture;
    if (item_.image) picture = OutsideImage::fromData(*item_.image, 600);
    double h = 150;
    const QString text = item_.preview();
    if (!item_.image || !picture) {
        const QRectF measured = QFontMetricsF(body).boundingRect(
            QRectF(0, 0, 248, 200), Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, text);
        // Text 40 high gives 44 and a card of 140; long text stops at 84, a card of 180. An item
        // with an image gets 150, a card of 246.
        h = std::min(std::ceil(text.isEmpty() ? 0 : measured.height()) + 4, 84.0);
    }
    if (item_.image && !picture) h = 150;
    // The 96 are 56 below the content, for the buttons, and 40 above it, for the header.
    const double C = 96 + h;
    cardHeight_ = C;
    // The window is 10 larger than the card on every side, leaving room for the shadow and for the
    // opening bounce past full size.
    card_ = StageWindow::make(QRectF(L.x() - 150, L.y() - C / 2 - 10, 300, C + 20),
                              WindowLevel::aboveMenuBar, true);

    LayerPtr cardLayer = plain();
    cardLayer->setFrame(QRectF(10, 10, kCardWidth, C));
    cardLayer->setBackgroundColor(Qt::white);
    cardLayer->setCornerRadius(12);
    cardLayer->setShadow(Qt::black, 0.28, 8, QSizeF(0, -3));
    card_->root()->addSublayer(cardLayer);

    LayerPtr header = textLayer(T("✈️ Ondan · Pano"), systemFont(11, QFont::DemiBold), 11,
                                white(0.5), scale);
    // Layer y grows upwards: the header sits near C at the top, the buttons at 14 near the bottom.
    header->setFrame(QRectF(16, C - 28, 248, 16));
    cardLayer->addSublayer(header);

    if (item_.image) {
        if (picture) {
            LayerPtr content = plain();
            content->setContents(*picture);
            content->setContentsGravity(ContentsGravity::ResizeAspect);
            content->setFrame(QRectF(16, 56, 248, h));
            cardLayer->addSublayer(content);
        }
    } else {
        // The partner's words, drawn as plain text and cut off at the bottom.
        LayerPtr content = textLayer(text, body, 15, white(0.12), scale);
        content->setWrapped(true);
        content->setMasksToBounds(true);
        content->setFrame(QRectF(16, 56, 248, h));
        cardLayer->addSublayer(content);
    }

    // The scene owns buttons_, which hold these actions. A strong pointer in them would make the
    // scene keep itself alive for good.
    const std::weak_ptr<ReceivedClipScene> self = weak_from_this();
    QList<std::pair<QString, std::function<void()>>> actions;
    actions.append({T("📋 Kopyala"), [self] {
                        auto s = self.lock();
                        if (!s) return;
                        SharedDrawer::copy(s->item_);
                        // The toast is placed by the card's frame, so it has to come before
                        // close(), which lets the card go.
                        if (s->card_) {
                            const QRectF f = s->card_->frame();
                            Toast::show(T("Panona kopyalandı ✓"),
                                        QPointF(f.center().x(), f.bottom() - 6), Geo::primary());
                        }
                        s->close();
                    }});
    if (const auto link = item_.link()) {
        actions.append({T("↗︎ Aç"), [self, url = *link] {
                            auto s = self.lock();
                            if (!s) return;
                            if (auto& open = linkOpener()) open(url);
                            s->close();
                        }});
    }
    actions.append({T("Kapat"), [self] {
                        if (auto s = self.lock()) s->close();
                    }});

    const QFont buttonFont = systemFont(12, QFont::DemiBold);
    const QFontMetricsF metrics(buttonFont);
    double x = 16;
    buttons_.clear();
    for (auto& [title, action] : actions) {
        const double w = std::ceil(metrics.horizontalAdvance(title)) + 26;
        LayerPtr pill = plain();
        pill->setFrame(QRectF(x, 14, w, 28));
        pill->setBackgroundColor(white(0.94));
        pill->setCornerRadius(14);
        LayerPtr label = textLayer(title, buttonFont, 12, white(0.15), scale);
        label->setAlignmentMode(Qt::AlignHCenter);
        label->setFrame(QRectF(0, 6, w, 16));
        pill->addSublayer(label);
        cardLayer->addSublayer(pill);
        // The pill's frame is relative to the card layer, while clicks arrive in window
        // coordinates, hence the shift by the 10-point margin: a pill at (16, 14) is hit from (26,
        // 24).
        buttons_.append({title, pill->frame().translated(10, 10), action});
        x += w + 8;
    }

    StageView& view = card_->stageView();
    const QRectF cardFrame = cardLayer->frame();
    // Limits the hit area to the card itself, leaving out the margin around it.
    view.setHitArea([cardFrame](QPointF p) { return cardFrame.contains(p); });
    view.onClick = [self](QPointF p) {
        auto s = self.lock();
        if (!s) return;
        for (const Button& b : s->buttons_) {
            if (b.hit.contains(p)) {
                // The action may end the scene; keep it alive through the call.
                const auto action = b.action;
                action();
                return;
            }
        }
    };
    card_->show();
    keyframes(*cardLayer, "transform",
              {LayerTransform::scale(0.3), LayerTransform::scale(1.06), LayerTransform::scale(1)},
              0.3);
    // If a button has closed the card sooner, this later call finds finished_ set and returns.
    wait(kCardSeconds, [self] {
        if (auto s = self.lock()) s->close();
    });
}

void ReceivedClipScene::close() {
    if (finished_) return;
    // Set before anything else, so a call to close() from within the callback returns at once.
    finished_ = true;
    if (card_) {
        card_->dismiss();
        card_.reset();
    }
    // Held in a local, so the callback outlives the scene if running it releases the last
    // reference. No member is touched after it.
    if (auto done = std::move(done_)) done();
}
