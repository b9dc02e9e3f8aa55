/*
 * Draws the edge button and turns pointer input into a click, a drag or a menu request. The layers
 * are made with the object, but start() builds the window, assembles the layer tree and hooks up
 * the view; before that, refresh() and the down, dragged and up handlers return without effect.
 * From then on refresh() alone decides between shown and hidden, whichever of the setting, the
 * home panel or the front window changed. A press, its moves and its release share the drag start
 * and one flag that tells a drag from a click.
 */
#include "app/EdgeBadge.h"

#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/Screens.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "stage/Anim.h"
#include "stage/AppIcons.h"
#include "stage/Geo.h"
#include "stage/StageWindow.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRose = QColor::fromRgbF(0.93f, 0.36f, 0.45f, 1);

// The disc's bounding square grown by 2: from 10 to 56 on both axes of the window.
const QRectF kHitArea(EdgeBadge::kMargin - 2, EdgeBadge::kMargin - 2, EdgeBadge::kSize + 4,
                      EdgeBadge::kSize + 4);

// The stage view answers the left button only; a right click on the disc
// opens the status menu, which keeps the menu reachable without a tray.
class RightClick : public QObject {
  public:
    // Parented to the view, so the filter is deleted together with the widget it watches.
    RightClick(EdgeBadge& badge, QWidget* view) : QObject(view), badge_(badge), view_(view) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) return false;
        // Qt counts y down from the view's top while hits() takes y up: in a view 66 high, a press
        // at 20 is tested at 46.
        const QPointF local(e->position().x(), view_->height() - e->position().y());
        if (event->type() == QEvent::MouseButtonPress && EdgeBadge::hits(local) && badge_.onMenu) {
            badge_.onMenu(Screens::fromQt(e->globalPosition()));
        }
        // Right presses and releases stop here even off the disc or with no menu handler, so the
        // view does not take them for its own.
        return true;
    }

  private:
    EdgeBadge& badge_;
    QWidget* view_;
};

}  // namespace

EdgeBadge& EdgeBadge::shared() {
    return Services::get<EdgeBadge>();
}

EdgeBadge::EdgeBadge() : visibleFrame([] { return Geo::primary().visibleFrame; }) {
    circle_ = plain();
    logo_ = plain();
    count_ = plain(LayerKind::Text);
    countBubble_ = plain();
}

bool EdgeBadge::enabled() {
    // An INI file keeps types as text; anything but a Bool's text reads as on.
    const auto stored = Settings::optionalString("edgeBadge");
    return !(stored && *stored == "false");
}

void EdgeBadge::setEnabled(bool on) {
    Settings::set("edgeBadge", on);
    // refresh() reads the setting back, so the value has to be stored first.
    shared().refresh();
}

double EdgeBadge::position() {
    return Settings::number("edgeBadgeY", 0.7);
}

QRectF EdgeBadge::frameOnEdge(const QRectF& v, double p) {
    const double maxY = v.y() + v.height();
    // The fraction covers the travel left after the window's own height: in an area 1000 high
    // starting at 0, 0.7 gives 0.7 * 934 = 653.8. Fractions outside 0 to 1 end up at the nearer
    // end. In an area shorter than the window the upper limit wins, as it is applied last.
    double y = v.y() + p * (v.height() - kSide);
    y = std::max(y, v.y());
    y = std::min(maxY - kSide, y);
    // The disc's centre sits exactly on the right edge: half of it is off screen.
    const double x = v.x() + v.width() - kSize / 2 - kMargin;
    return {x, y, kSide, kSide};
}

QString EdgeBadge::countText(int count) {
    return count >= 10 ? "9+" : QString::number(count);
}

bool EdgeBadge::hits(const QPointF& local) {
    return kHitArea.contains(local);
}

QRectF EdgeBadge::visible() const {
    return visibleFrame ? visibleFrame() : QRectF();
}

bool EdgeBadge::isShown() const {
    return window_ && window_->isVisible();
}

QRectF EdgeBadge::frame() const {
    return window_ ? window_->frame() : QRectF();
}

void EdgeBadge::setFrame(const QRectF& f) {
    if (window_) window_->setFrame(f);
}

void EdgeBadge::start() {
    // A second pass would add the layers, the event filter and the hub connections twice.
    if (window_) return;
    window_ = StageWindow::make(frameOnEdge(visible(), position()), WindowLevel::floating, true);
    const double scale = Geo::primary().backingScale;
    circle_->setFrame(QRectF(kMargin, kMargin, kSize, kSize));
    circle_->setCornerRadius(kSize / 2);
    circle_->setBackgroundColor(kRose);
    circle_->setShadow(Qt::black, 0.25, 5, QSizeF(0, -1));
    // The white ring is a layer of its own under the count bubble: a layer's
    // border is stroked over its sublayers and cut through the count.
    LayerPtr ring = plain();
    ring->setFrame(QRectF(0, 0, kSize, kSize));
    ring->setCornerRadius(kSize / 2);
    ring->setBorderColor(Qt::white);
    ring->setBorderWidth(2);

    logo_->setFrame(QRectF(2, 10, 22, 22));
    logo_->setContentsGravity(ContentsGravity::ResizeAspect);
    logo_->setContentsScale(scale);
    // Drawn at the screen's pixel size, so the logo stays crisp.
    logo_->setContents(AppIcons::image("app_logo", int(std::ceil(22 * scale))));

    // Half the bubble's height of 16, which makes it a circle for one digit and a pill for "9+".
    countBubble_->setCornerRadius(8);
    countBubble_->setBackgroundColor(Qt::white);

    count_->setAlignmentMode(Qt::AlignHCenter);
    count_->setContentsScale(scale);

    countBubble_->addSublayer(count_);
    circle_->addSublayer(ring);
    circle_->addSublayer(logo_);
    circle_->addSublayer(countBubble_);
    window_->root()->addSublayer(circle_);

    StageView& view = window_->stageView();
    view.setHitArea([](QPointF p) { return hits(p); });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    view.setToolTip(T("Zinvo'yu aç"));
    // The badge is a static: its callbacks outlive any window.
    view.onHover = [this](bool inside) { hover(inside); };
    view.onMouseDown = [this](QPointF p) { pointerDown(p); };
    view.onMouseDragged = [this](QPointF p) { pointerDragged(p); };
    view.onMouseUp = [this](QPointF p) { pointerUp(p); };
    view.installEventFilter(new RightClick(*this, &view));

    updateCount();
    refresh();

    // Without a watcher, a change to or from full screen shows only at the next refresh() made for
    // another reason.
    if (watchFrontWindow) watchFrontWindow([this] { refresh(); });
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            [this] { updateCount(); });
    connect(&NotificationHub::shared(), &NotificationHub::vendrixArrived, this,
            [this] { arrived(); });
}

void EdgeBadge::refresh() {
    if (!window_) return;
    const bool hidden = !enabled() || panelOpen_ || (frontIsFullScreen && frontIsFullScreen());
    if (hidden) {
        if (window_->isVisible()) window_->dismiss();
        return;
    }
    // Already up: leaving it alone keeps a refresh from restarting the fade or moving the badge in
    // the middle of a drag.
    if (window_->isVisible()) return;
    // Placed anew at each appearance, since the usable area may have changed while it was hidden.
    setFrame(frameOnEdge(visible(), position()));
    updateCount();
    window_->show();
    circle_->setOpacity(0);
    animate(*circle_, "opacity", 1.0, 0.2);
}

void EdgeBadge::panelVisibility(bool open) {
    // Remembered, so that a refresh caused by the front window or the setting does not bring the
    // badge back while the panel is open.
    panelOpen_ = open;
    refresh();
}

void EdgeBadge::updateCount() {
    const int n = unseen ? unseen() : 0;
    countBubble_->setHidden(n == 0);
    // "9+" gets a pill wide enough for both characters.
    const double width = n >= 10 ? 21 : 16;
    // Starting at x 0, even the wide bubble ends at 21, half the disc's 42, so the count stays in
    // the half that is on screen.
    countBubble_->setFrame(QRectF(0, 28, width, 16));
    count_->setFrame(QRectF(0, 1, width, 14));
    QFont font;
    font.setBold(true);
    count_->setFont(font);
    count_->setFontSize(10);
    count_->setForegroundColor(kRose);
    count_->setString(countText(n));
}

void EdgeBadge::arrived() {
    updateCount();
    if (!isShown()) return;
    keyframes(*circle_, "transform",
              {LayerTransform::scale(1), LayerTransform::scale(1.2), LayerTransform::scale(0.95),
               LayerTransform::scale(1.08), LayerTransform::scale(1)},
              0.6);
}

void EdgeBadge::hover(bool inside) {
    animate(*circle_, "transform", LayerTransform::scale(inside ? 1.12 : 1), 0.15);
}

void EdgeBadge::pointerDown(const QPointF& global) {
    if (!window_) return;
    // Each move is worked out from these two heights and not from the move before, so clamping at
    // an end does not shift the badge against the pointer.
    dragStart_ = DragStart{global.y(), frame().y()};
    dragged_ = false;
}

void EdgeBadge::pointerDragged(const QPointF& global) {
    if (!dragStart_ || !window_) return;
    const double d = global.y() - dragStart_->mouseY;
    // Once set, the flag holds until the next press: dragging away and back to the start is still
    // a drag and does not open the panel.
    if (std::abs(d) > kDragSlop) dragged_ = true;
    const QRectF v = visible();
    double y = dragStart_->originY + d;
    y = std::max(y, v.y());
    y = std::min(v.y() + v.height() - kSide, y);
    // Only x comes from frameOnEdge(), which pins the badge to the edge however far the pointer
    // strays sideways.
    setFrame(QRectF(frameOnEdge(v, 0).x(), y, kSide, kSide));
}

void EdgeBadge::pointerUp(const QPointF&) {
    if (!window_) return;
    if (dragged_) {
        const QRectF v = visible();
        // The inverse of frameOnEdge(): in an area 1000 high starting at 0, a window at 467 is
        // stored as 467 / 934 = 0.5. The floor of 1 avoids dividing by zero or less when the area
        // is no taller than the window.
        Settings::set("edgeBadgeY", (frame().y() - v.y()) / std::max(v.height() - kSide, 1.0));
    } else if (onOpen) {
        onOpen();
    }
    dragStart_.reset();
}
