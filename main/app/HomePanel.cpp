/*
 * Places a frameless rounded window under an anchor rect and slides it in and out. show() computes
 * the resting origin, starts kTravel away from it and eases in; hide() eases back out and takes
 * the window down only when the slide has ended. Both share one timer, the current opacity and
 * closing_, so either can interrupt the other half-way. The dock and the visibility callback are
 * told as a slide begins, not when it ends.
 */
#include "app/HomePanel.h"

#include "app/PanelDock.h"
#include "platform/Screens.h"
#include "platform/X11.h"
#include "stage/Geo.h"
#include "stage/Palette.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Clears the corners outside the rounded outline (the content below is
// square) and draws a hairline along it. Sits above the content.
class CornerMask : public QWidget {
  public:
    explicit CornerMask(QWidget* parent) : QWidget(parent) {
        // The mask covers the whole content and would otherwise take the clicks meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), HomePanel::kCornerRadius, HomePanel::kCornerRadius);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        // Clear mode erases what the content has painted, where drawing a transparent colour
        // normally would change nothing. SourceOver has to be back before the hairline is drawn.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(outside.subtracted(rounded), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath edge;
        // Half a point inwards keeps the 1 wide pen wholly inside the widget; the radius shrinks
        // by the same half so the line follows the cut corners.
        edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                            HomePanel::kCornerRadius - 0.5, HomePanel::kCornerRadius - 0.5);
        p.setPen(QPen(Palette::line().on(this), 1));
        p.drawPath(edge);
    }
};

}  // namespace

class HomePanel::Window : public QWidget {
  public:
    explicit Window(HomePanel& panel)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          panel_(panel),
          mask_(new CornerMask(this)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName("homePanel");
        setWindowTitle("Zinvo");
    }

    void layoutChildren() {
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child)) w->setGeometry(rect());
        }
        // A root added later is stacked above the mask, so the mask is raised again after each
        // layout.
        mask_->raise();
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            panel_.hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent*) override { layoutChildren(); }
    // The shared background stands behind content that draws none itself.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelBackground::paint(p, QRectF(rect()),
                               PanelThemes::appearanceOf(this) == PanelAppearance::dark);
    }

  private:
    HomePanel& panel_;
    CornerMask* mask_;
};

HomePanel::HomePanel(QObject* parent) : QObject(parent), window_(new Window(*this)) {
    PanelThemes::setAppearance(window_, PanelThemes::appearance(PanelThemes::current()));
    PanelThemes::followTheme(window_);
    window_->resize(kDefaultSize.toSize());
    // On every workspace, like the status item it hangs from.
    window_->winId();
    // windowHandle() is null until winId() has created the native window, so the two calls must
    // stay in this order.
    X11::setOnAllDesktops(window_->windowHandle());
    // Losing the focus to another program closes the panel, as a click there does.
    resignObserver_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                              [this](Qt::ApplicationState state) {
                                  if (state != Qt::ApplicationActive) hide();
                              });
}

HomePanel::~HomePanel() {
    // The window has no parent widget to delete it; the current root goes with it as its child.
    delete window_;
}

QWidget* HomePanel::window() const {
    return window_;
}

bool HomePanel::isVisible() const {
    return window_->isVisible();
}

QRectF HomePanel::frame() const {
    return Screens::fromQt(QRectF(window_->geometry()));
}

void HomePanel::setRoot(QWidget* view) {
    // The old root is deleted only once control is back in the event loop, so it can be replaced
    // from within one of its own handlers.
    if (root_) root_->deleteLater();
    root_ = view;
    QSize size = kDefaultSize.toSize();
    if (view) {
        view->setParent(window_);
        const QSize hint = view->sizeHint();
        // A view with no usable size hint gets the default size, as does a panel without a root.
        if (hint.isValid() && !hint.isEmpty()) size = hint;
        // setParent() hides a widget, so it has to be shown again.
        view->show();
    }
    window_->resize(size);
    // Resizing to the size the window already has sends no resize event, and the new root would
    // then keep its old geometry and cover the mask.
    window_->layoutChildren();
}

// Centres the panel under the anchor, 6 below it, and keeps it 8 from the sides and bottom of the
// visible area. With an area of 1920 x 1040 at 0,0, an anchor centred on x 1900 with its bottom at
// 1050, and a 400 x 600 panel, x goes from 1700 to 1512 and y is 1040 - 600 - 6 = 434.
QPointF HomePanel::restingOrigin(const QRectF& below, const QRectF& visible, const QSizeF& size) {
    const double w = size.width(), h = size.height();
    double x = below.center().x() - w / 2;
    x = std::max(x, visible.left() + 8);
    x = std::min(visible.right() - w - 8, x);
    // y up: a rect's top edge is its largest y.
    const double visibleTop = visible.y() + visible.height();
    double y = std::min(visibleTop, below.y()) - h - 6;
    y = std::max(y, visible.y() + 8);
    return {x, y};
}

void HomePanel::place(const QPointF& origin) {
    // The whole rect is converted because the origin is its bottom left corner with y up, while
    // move() wants the top left with y down.
    const QPointF topLeft = Screens::toQt(QRectF(origin, QSizeF(window_->size()))).topLeft();
    window_->move(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())));
}

void HomePanel::setAlpha(double alpha) {
    // Kept so that a slide interrupting another starts from the opacity reached so far.
    alpha_ = alpha;
    window_->setWindowOpacity(alpha);
}

void HomePanel::show(const QRectF& below, std::optional<Screen> screen) {
    const QRectF visible = (screen ? *screen : Geo::primary()).visibleFrame;
    openOrigin_ = restingOrigin(below, visible, QSizeF(window_->size()));

    // The theme may have changed since the panel was made.
    PanelThemes::setAppearance(window_, PanelThemes::appearance(PanelThemes::current()));
    // Takes back a hide() still under way; slide() below drops its completion, and a later hide()
    // is not mistaken for a repeat.
    closing_ = false;
    place(QPointF(openOrigin_.x() + kTravel, openOrigin_.y()));
    setAlpha(0.7);
    window_->show();
    window_->raise();
    window_->activateWindow();

    if (onVisibilityChange) onVisibilityChange(true);
    PanelDock::shared().setPresented(true);
    slide(openOrigin_.x(), 1, nullptr);
}

void HomePanel::hide() {
    // A repeat during the slide out is ignored, so one closing is announced once.
    if (!window_->isVisible() || closing_) return;
    closing_ = true;
    closedAt_ = RunLoop::uptime();
    PanelDock::shared().setPresented(false);
    if (onVisibilityChange) onVisibilityChange(false);
    // Goes null if the window is deleted before the slide ends.
    QPointer<QWidget> window(window_);
    slide(openOrigin_.x() + kTravel, 0, [this, window] {
        if (!window || !closing_) return;
        window_->QWidget::hide();
        closing_ = false;
        setAlpha(1);
    });
}

void HomePanel::slide(double toX, double alpha, std::function<void()> completion) {
    // A new slide replaces the running one, whose completion then never runs.
    slideTimer_.stop();
    const double startX = window_->x();
    const double startAlpha = alpha_;
    const double startTime = RunLoop::uptime();
    const double y = openOrigin_.y();
    slideTimer_.start(1.0 / 60.0, [this, startX, startAlpha, startTime, toX, alpha, y,
                                   completion = std::move(completion)] {
        // Progress follows the clock and not the number of ticks, so late ticks do not lengthen
        // the slide. Half-way through, e is 1 - 0.5^3 = 0.875: most of the distance is covered
        // early.
        const double p = std::min((RunLoop::uptime() - startTime) / kDuration, 1.0);
        const double e = 1 - std::pow(1 - p, 3);  // cubic ease-out
        place(QPointF(startX + (toX - startX) * e, y));
        setAlpha(startAlpha + (alpha - startAlpha) * e);
        if (p >= 1) {
            slideTimer_.stop();
            if (completion) completion();
        }
    });
}
