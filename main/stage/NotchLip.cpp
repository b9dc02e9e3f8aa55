/*
 * Places a window flush with the top of the screen, as large as the open lip, and slides a black
 * shape up and down inside it. The constructor works out the geometry once; open() and close()
 * then move the layer between the window's origin and hidden_. Both raise a shared counter, which
 * lets a close's delayed hide notice that something has happened since.
 */
#include "stage/NotchLip.h"

#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "stage/Geo.h"

QPainterPath NotchLip::tab(double w, double h, double radius) {
    QPainterPath p;
    p.moveTo(0, h);
    p.lineTo(0, radius);
    p.quadTo(0, 0, radius, 0);
    p.lineTo(w - radius, 0);
    p.quadTo(w, 0, w, radius);
    p.lineTo(w, h);
    p.closeSubpath();
    return p;
}

NotchLip::NotchLip(const Screen& screen) {
    const auto real = Geo::notchRect(screen);
    const double screenTop = screen.frame.y() + screen.frame.height();
    QRectF n;
    if (real) {
        n = *real;
    } else {
        const double m = Geo::menuBarHeight(screen);
        n = QRectF(screen.frame.center().x() - kDrawnNotchWidth / 2, screenTop - m,
                   kDrawnNotchWidth, m);
    }
    const double lipHeight = n.height() + kOverhang;
    window_ = StageWindow::make(QRectF(n.x(), screenTop - lipHeight, n.width(), lipHeight),
                                WindowLevel::notchLip, false);
    // With y pointing up, the frame's y is its bottom edge, which is also the open lip's.
    gripPoint_ = QPointF(n.center().x(), window_->frame().y());

    lip_ = plain(LayerKind::Shape);
    lip_->setAnchorPoint(QPointF(0, 0));
    lip_->setBounds(QRectF(0, 0, n.width(), lipHeight));
    // The kit has no per-corner radius; a path rounds only the bottom corners.
    lip_->setPath(tab(n.width(), lipHeight, 12));
    lip_->setFillColor(Qt::black);
    // Closed over a real notch, the lip covers exactly the notch, black on
    // black; without one it hides wholly above the window.
    hidden_ = real ? QPointF(0, kOverhang) : QPointF(0, lipHeight + 2);
    lip_->setPosition(hidden_);
    window_->root()->addSublayer(lip_);
}

NotchLip::~NotchLip() = default;

void NotchLip::open() {
    isOpen_ = true;
    // Makes the count differ from the one a pending hide remembers, so that hide does nothing.
    ++*generation_;
    window_->show();
    move(*lip_, QPointF(0, 0), 0.3, Timing::EaseInEaseOut, Spring::snappy);
}

void NotchLip::close() {
    if (!isOpen_) return;
    isOpen_ = false;
    move(*lip_, hidden_, 0.22, Timing::EaseIn);
    // The hide waits 0.3 s because the slide takes 0.22 s. The window and counter are held weakly,
    // so the wait neither keeps them alive nor needs the lip to outlive it.
    const int closing = ++*generation_;
    std::weak_ptr<StageWindow> weak = window_;
    std::weak_ptr<int> generation = generation_;
    wait(0.3, [weak, generation, closing] {
        auto g = generation.lock();
        auto w = weak.lock();
        if (g && w && *g == closing) w->dismiss();
    });
}
