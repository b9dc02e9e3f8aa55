#include "stage/StageWindow.h"

#include "platform/Services.h"
#include "stage/Anim.h"

#include <QCoreApplication>
#include <QPointer>

StageWindow::StageWindow(const QRectF& frame, int level, bool clickable)
    : OverlayWindow(frame, level, clickable), view_(new StageView(this)) {
    disableImplicit(*view_->root());
    view_->root()->setMasksToBounds(true);
    setFrame(frame);
    connect(view_, &StageView::hitAreaChanged, this, [this] { updateInputRegion(); });
}

StageWindow::~StageWindow() = default;

std::shared_ptr<StageWindow> StageWindow::make(const QRectF& frame, int level, bool clickable) {
    return std::shared_ptr<StageWindow>(
        new StageWindow(frame, level, clickable), [](StageWindow* w) {
            // References held by statics and pending delays outlive the
            // application object at exit; widgets must not be touched then.
            if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return;
            w->dismiss();
            w->deleteLater();
        });
}

void StageWindow::setFrame(const QRectF& frame) {
    const QSize before = view_->size();
    OverlayWindow::setFrame(frame);
    const QSize size = geometry().size();
    view_->setGeometry(QRect(QPoint(0, 0), size));
    // Hidden widgets get their resize event only when shown; the root must
    // have its size before scenes lay layers out in it.
    view_->root()->setFrame(QRectF(0, 0, size.width(), size.height()));
    // A window that only moves (the play scene, 60 times a second) keeps its
    // view-local hit area.
    if (isVisible() && size != before) updateInputRegion();
}

void StageWindow::show() {
    updateInputRegion();
    present();
    if (shownHook()) shownHook()(this);
}

std::function<void(StageWindow*)>& StageWindow::shownHook() {
    return Services::get<Hooks>().shown;
}

void StageWindow::dismiss() {
    withdraw();
}

QList<StageWindow*> StageWindow::live() {
    QList<StageWindow*> list;
    // The platform keeps the overlays presented; stage windows are those of them.
    for (OverlayWindow* w : OverlayWindow::presented()) {
        if (auto* stage = qobject_cast<StageWindow*>(w)) list << stage;
    }
    return list;
}

void StageWindow::updateInputRegion() {
    if (!isClickable()) return;
    setInputRegion(view_->hitRegion());
}
