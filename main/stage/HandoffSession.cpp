/*
 * Runs one hand-over: a character waits in a small window with a dashed drop zone, takes what is
 * dropped there and walks off the right edge of the screen with it. The constructor lays out the
 * window, appear shows it and starts the waiting time, receive accepts one drop, and run and tick
 * do the walk. Without a drop, cancel plays the exit; both ways end in finish. The received and
 * finished flags guard these steps, since timers and drag events can still arrive late. The
 * session must be owned by a shared_ptr, because its callbacks reach it through weak_from_this.
 */
#include "stage/HandoffSession.h"

#include "platform/Lang.h"
#include "platform/OutsideImage.h"
#include "stage/Anim.h"
#include "stage/AppIcons.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/Puppet.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace {

// A square, fully transparent bitmap `side` pixels wide; null when the side
// gives no pixel.
QImage blank(double side) {
    // The finite check stops NaN, which would pass both comparisons; the upper bound keeps the
    // cast and the allocation within reason.
    if (!std::isfinite(side) || side < 1 || side > 8192) return {};
    QImage image(static_cast<int>(side), static_cast<int>(side),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Geometry is given from the bottom-left corner, y up, as everything on stage.
QRectF upright(double side, double x, double y, double w, double h) {
    // Qt paints with y down, so the top is what remains above the rectangle: with side 100, y 10
    // and h 30 it is 60.
    return QRectF(x, side - y - h, w, h);
}

}  // namespace

QImage HandoffSession::card(const QString& symbol, double size) {
    // Two pixels per point, so the picture stays sharp on a screen of scale 2.
    const double s = 2 * size;
    QImage image = blank(s);
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath tile;
    tile.addRoundedRect(upright(s, 0.06 * s, 0.06 * s, 0.88 * s, 0.88 * s), 0.22 * s, 0.22 * s);
    p.fillPath(tile, Qt::white);
    const QImage glyph = AppIcons::symbol(symbol, int(0.6 * s), Hearts::red());
    // Without a glyph the plain white tile is returned, not a null image, so the drop is still
    // accepted.
    if (glyph.isNull() || glyph.width() == 0 || glyph.height() == 0) return image;
    const double w = glyph.width(), h = glyph.height();
    // Fits the glyph into half the tile with its aspect kept: for s = 100, a glyph of 60 x 30 gets
    // k = 0.83 and is drawn 50 x 25.
    const double k = std::min(0.5 * s / w, 0.5 * s / h);
    p.drawImage(QRectF((s - w * k) / 2, (s - h * k) / 2, w * k, h * k), glyph);
    return image;
}

QImage HandoffSession::polaroid(const QImage& photo, double size) {
    const double s = 2 * size;
    if (photo.isNull() || photo.width() == 0 || photo.height() == 0) return {};
    QImage image = blank(s);
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double fx = 0.08 * s, fy = 0.02 * s, fw = 0.84 * s, fh = 0.96 * s;
    QPainterPath frame;
    frame.addRoundedRect(upright(s, fx, fy, fw, fh), 0.03 * s, 0.03 * s);
    p.fillPath(frame, Qt::white);
    // For s = 100 the frame is 84 x 96 and the photo window 70.56 square, with 6.72 left at the
    // sides, 4.32 above and 21.12 below for the wide lower border.
    const double side = fw - 2 * 0.08 * fw;
    const QRectF window = upright(s, fx + 0.08 * fw, fy + 0.22 * fh, side, side);
    // Aspect fill, centred: the overflow is cropped equally on both sides.
    const double a = double(photo.width()) / photo.height();
    QRectF drawn = window;
    // A photo of aspect 1.5 is drawn 1.5 sides wide and shifted left by a quarter side; an upright
    // one overflows above and below instead.
    if (a > 1) {
        drawn.setWidth(a * side);
        drawn.moveLeft(window.left() - (drawn.width() - side) / 2);
    } else {
        drawn.setHeight(side / a);
        drawn.moveTop(window.top() - (drawn.height() - side) / 2);
    }
    // The clip keeps the overflow off the white border.
    p.save();
    p.setClipRect(window);
    p.drawImage(drawn, photo);
    p.restore();
    return image;
}

namespace {

// The icon the desktop shows for the file, drawn at 2 × size pixels.
QImage fileIcon(const QString& path, double size) {
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    const int side = int(2 * size);
    QImage image = icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
    // A desktop without an icon theme gives nothing; the document symbol stands in.
    if (image.isNull()) image = HandoffSession::card("doc.on.clipboard", size);
    return image;
}

}  // namespace

// The first match decides: the first local file, then any other link, then a bitmap, then text.
// Further files are not looked at. A null image means nothing usable was offered, and receive then
// refuses the drop.
QImage HandoffSession::itemImage(const QMimeData& data, double size) {
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (OutsideImage::isImageFile(path)) {
            // An image file that yields no photo falls through to its file icon.
            if (auto photo = OutsideImage::fromFile(path, 1200)) return polaroid(*photo, size);
        }
        return fileIcon(path, size);
    }
    if (!urls.isEmpty()) return card("paperplane.fill", size);
    if (auto photo = OutsideImage::fromMime(data, 1200)) return polaroid(*photo, size);
    if (data.hasText()) return card("envelope.fill", size);
    return {};
}

namespace {

// The widest and the tallest of the poses a session shows.
QSizeF largestPose() {
    // The window is sized once from this, so changing between these poses needs no new window
    // frame.
    double w = 0, h = 0;
    for (Pose pose : {Pose::catching, Pose::carry, Pose::sideHold}) {
        const QSizeF s = Sprites::size(pose);
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    return {w, h};
}

}  // namespace

HandoffSession::HandoffSession(Origin origin, QPointF p, const Screen& screen)
    : origin_(origin), screen_(screen) {
    const double k = Sprites::k();
    puppet_ = std::make_unique<Puppet>(origin == Origin::shake ? Pose::catching : Pose::sideHold,
                                       QPointF(0.5, 0), screen.backingScale);
    const QSizeF most = largestPose();
    const double mw = most.width(), mh = most.height();
    const QSizeF size = puppet_->size();
    QRectF frame;
    QPainterPath path;
    if (origin == Origin::edge) {
        const double W = mw + 90 * k, H = mh + 130 * k;
        const double x = screen.frame.right() - W;
        // Centres the window on the pointer's height but keeps it above the bottom edge and below
        // the visible top; if it cannot meet both, the top limit wins, as the min is applied last.
        const double y = std::min(screen.visibleFrame.bottom() - H,
                                  std::max(Geo::bottomEdge(screen), p.y() - H / 2));
        frame = QRectF(x, y, W, H);
        // The x is the puppet's middle, so this leaves 2 between its side and the window's right
        // edge.
        restPosition_ = QPointF(W - size.width() / 2 - 2, 24 * k);
        path.addRoundedRect(QRectF(8, 8, W - 16, H - 16), 28, 28);
    } else {
        const double W = mw + 150 * k, H = mh + 150 * k;
        // The frame below starts 40 * k + mh under p, so this centre falls exactly on p in global
        // coordinates: the zone opens around the pointer.
        const QPointF c(W / 2, 40 * k + mh);
        frame = QRectF(p.x() - W / 2, p.y() - 40 * k - mh, W, H);
        // Puts the puppet's top 0.08 of its height above the circle's centre, with the rest
        // hanging below.
        restPosition_ = QPointF(W / 2, c.y() - 0.92 * size.height());
        path.addEllipse(c, 80 * k, 80 * k);
    }
    // In y-up rectangles QRectF::bottom() is the top edge.
    window_ = StageWindow::make(frame, WindowLevel::aboveMenuBar, true);

    zone_ = plain(LayerKind::Shape);
    zone_->setBounds(QRectF(QPointF(), frame.size()));
    zone_->setPosition(QPointF(frame.width() / 2, frame.height() / 2));
    zone_->setPath(path);
    zone_->setFillColor(QColor(255, 255, 255, 56));
    zone_->setStrokeColor(QColor(255, 255, 255, 230));
    zone_->setLineWidth(2.5);
    zone_->setLineDashPattern({8, 6});
    zone_->setShadow(Qt::black, 0.25, 4, QSizeF(0, 0));
    window_->root()->addSublayer(zone_);
    window_->root()->addSublayer(puppet_->holder());

    // Only points inside the dashed outline count as hits, not the window's whole rectangle. The
    // path is copied into the function, as the local one ends with the constructor.
    window_->stageView().setHitArea([path](QPointF point) { return path.contains(point); });
    window_->stageView().setAcceptDrops(true);
}

HandoffSession::~HandoffSession() {
    runTimer_.stop();
    if (window_) window_->dismiss();
}

void HandoffSession::appear() {
    // The view and the timers store these callbacks. Holding the session weakly avoids a cycle
    // through its own window and makes a late call do nothing. The weak pointer would be empty in
    // the constructor, so this has to be a separate call.
    const std::weak_ptr<HandoffSession> self = weak_from_this();
    StageView& view = window_->stageView();
    view.onDragEntered = [self] {
        if (auto s = self.lock()) s->hover(true);
    };
    view.onDragExited = [self] {
        if (auto s = self.lock()) s->hover(false);
    };
    view.onDrop = [self](const QMimeData* data) {
        auto s = self.lock();
        return s && data && s->receive(*data);
    };

    window_->show();
    zone_->setOpacity(0);
    animate(*zone_, "opacity", 1.0, 0.2);
    const LayerPtr& holder = puppet_->holder();
    if (origin_ == Origin::shake) {
        holder->setPosition(restPosition_);
        keyframes(
            *puppet_->sprite(), "transform",
            {LayerTransform::scale(0.2), LayerTransform::scale(1.12), LayerTransform::scale(1)},
            0.3, 0, "squash");
    } else {
        // Starts with the puppet's left side 8 beyond the window's right edge, so it slides in
        // from out of sight.
        holder->setPosition(
            QPointF(restPosition_.x() + puppet_->size().width() + 10, restPosition_.y()));
        move(*holder, restPosition_, 0.3, Timing::EaseInEaseOut, Spring::soft);
    }
    Sfx::play("Pop", 0.35f);
    const QRectF f = window_->frame();
    Toast::show(T("Bırak, ben ona götürürüm 💌"), QPointF(f.center().x(), f.bottom() - 8), screen_);
    // Gives up when no drop was accepted in time; a refused drop does not stop this wait.
    wait(kWaitSeconds, [self] {
        if (auto s = self.lock(); s && !s->received_) s->cancel();
    });
}

void HandoffSession::hover(bool on) {
    if (received_ || finished_) return;
    animate(*zone_, "lineWidth", on ? 4.0 : 2.5, 0.15);
    if (origin_ == Origin::edge) {
        puppet_->setPose(on ? Pose::catching : Pose::sideHold);
        // The pose may change the puppet's width, so its x is worked out again to keep the gap of
        // 2 on the right. The slide-in is removed first, since a running animation would hide the
        // new position.
        puppet_->holder()->removeAnimation("position");
        puppet_->holder()->setPosition(
            QPointF(window_->frame().width() - puppet_->size().width() / 2 - 2, restPosition_.y()));
    }
    if (on) puppet_->squash(0.08);
}

bool HandoffSession::receive(const QMimeData& data) {
    if (received_ || finished_) return false;
    const double s = 54 * Sprites::k();
    const QImage picture = itemImage(data, s);
    // Checked before the received flag is set, so a refused drop leaves the session waiting for
    // another.
    if (picture.isNull()) return false;
    received_ = true;
    animate(*zone_, "opacity", 0.0, 0.2);

    puppet_->setPose(Pose::carry);
    const LayerPtr& holder = puppet_->holder();
    holder->removeAnimation("position");
    holder->setPosition(origin_ == Origin::shake
                            ? restPosition_
                            : QPointF(window_->frame().width() - puppet_->size().width() / 2 - 4,
                                      restPosition_.y()));
    puppet_->squash(0.1);

    item_ = plain();
    item_->setContents(picture);
    item_->setContentsGravity(ContentsGravity::ResizeAspect);
    item_->setContentsScale(screen_.backingScale);
    item_->setBounds(QRectF(0, 0, s, s));
    item_->setShadow(Qt::black, 0.3, 4, QSizeF(0, -2));
    // A child of the holder, so the item moves along with the puppet.
    holder->addSublayer(item_);
    placeItem();
    keyframes(*item_, "transform",
              {LayerTransform::scale(0.3), LayerTransform::scale(1.15), LayerTransform::scale(1)},
              0.3);
    Sfx::play("Pop", 0.5f);
    const QRectF f = window_->frame();
    Toast::show(T("Aldım! Ona götürüyorum 💌"), QPointF(f.center().x(), f.bottom() - 8), screen_);
    const std::weak_ptr<HandoffSession> self = weak_from_this();
    // Leaves time for the item's pop and the toast before the walk begins.
    wait(1.1, [self] {
        if (auto s = self.lock()) s->run();
    });
    return true;
}

// Goes through the same hover and receive steps as a real drag, in that order.
bool HandoffSession::debugDrop(const QMimeData& data) {
    hover(true);
    return receive(data);
}

void HandoffSession::placeItem() {
    if (!item_) return;
    const QSizeF holder = puppet_->size();
    // Centres the item 0.3 of its height above the puppet's top, so its lowest fifth overlaps the
    // puppet. This depends on the current pose's size and so must be repeated after each pose
    // change on the way.
    item_->setPosition(
        QPointF(holder.width() / 2, holder.height() + 0.3 * item_->bounds().height()));
}

void HandoffSession::run() {
    if (finished_) return;
    puppet_->setPose(Pose::walkA);
    placeItem();
    // Both start at the present, so the first tick moves only by the time since this call.
    lastTick_ = lastStep_ = RunLoop::uptime();
    const std::weak_ptr<HandoffSession> self = weak_from_this();
    runTimer_.start(1.0 / 60, [self] {
        if (auto s = self.lock()) s->tick();
    });
}

void HandoffSession::tick() {
    if (finished_) return;
    const double now = RunLoop::uptime();
    const double dt = now - lastTick_;
    lastTick_ = now;
    // Moved by elapsed time, so an irregular timer does not change the speed.
    QRectF f = window_->frame();
    // The window itself travels, carrying puppet and item with it.
    f.moveLeft(f.x() + kWalkSpeed * Sprites::k() * dt);
    window_->setFrame(f);
    // At 60 ticks a second five ticks take 0.083 s and six take 0.1 s, so the legs change about
    // every sixth tick.
    if (now - lastStep_ > 0.09) {
        lastStep_ = now;
        puppet_->setPose(stepToggle_ ? Pose::walkA : Pose::walkB);
        stepToggle_ = !stepToggle_;
        placeItem();
    }
    // Waits until the window's left edge has passed the screen's right edge, so nothing of the
    // puppet disappears abruptly.
    if (f.left() > screen_.frame.right()) {
        Toast::show(T("Ona gönderildi 💌"), QPointF(screen_.frame.right() - 110, f.center().y()),
                    screen_);
        finish();
    }
}

void HandoffSession::cancel() {
    if (received_ || finished_) return;
    animate(*zone_, "opacity", 0.0, 0.2);
    const LayerPtr& holder = puppet_->holder();
    if (origin_ == Origin::shake) {
        animate(*holder, "opacity", 0.0, 0.3);
        animate(*holder, "transform", LayerTransform::scale(0.3), 0.3, Timing::EaseIn);
    } else {
        // Measured from the present position, not from rest, because hovering may have moved the
        // puppet.
        move(*holder,
             QPointF(holder->position().x() + puppet_->size().width() + 10, restPosition_.y()), 0.3,
             Timing::EaseIn);
    }
    const std::weak_ptr<HandoffSession> self = weak_from_this();
    // Slightly longer than the 0.3 s exit, so the window closes after the puppet has gone.
    wait(0.35, [self] {
        if (auto s = self.lock()) s->finish();
    });
}

// Runs its body once, however many timers lead here. The flag is set first, so anything the later
// calls trigger finds the session finished. The callback is moved into a local before it is
// called, so it outlives the session if the owner drops it; no member may be used after that call.
void HandoffSession::finish() {
    if (finished_) return;
    finished_ = true;
    runTimer_.stop();
    window_->dismiss();
    // The owner may let go of the session during the call.
    if (auto done = std::move(onFinish)) done();
}
