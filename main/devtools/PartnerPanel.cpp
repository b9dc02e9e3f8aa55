/*
 * Keeps at most one partner window and opens, raises or closes it. The open window and its view
 * are held in a shared service as guarded pointers, which show() fills and both close() and the
 * window's own close callback empty. The accessors read the same state, so they return null once
 * the window is gone.
 */
#include "devtools/PartnerPanel.h"

#include "devtools/PartnerView.h"
#include "keepsakes/KeepsakeLook.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 680;
constexpr int kInset = 24;

// QPointer turns null when its widget is deleted, so a destroyed window counts as closed.
struct Open {
    QPointer<PanelKit::Window> window;
    QPointer<PartnerView> view;
};

Open& current() {
    return Services::get<Open>();
}

}  // namespace

Services::Maker PartnerPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

void PartnerPanel::show(const PartnerActions& actions) {
    Open& open = current();
    if (open.window) {
        open.window->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Onun tarafı · test"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PartnerView(actions, window);
    layout->addWidget(view);
    window->setFixedSize(kWidth, kHeight);
    // Covers a window closed by the user, without a call to close(). Resetting twice does no harm.
    window->onClose = [] { current() = {}; };
    open = {window, view};
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // availableGeometry() leaves out the menu bar and docks, so the inset is counted from the
        // usable area.
        window->move(screen->availableGeometry().topLeft() + QPoint(kInset, kInset));
    } else {
        window->centre();
    }
    window->bringForward();
}

void PartnerPanel::toggle(const PartnerActions& actions) {
    // A window that exists but is hidden falls through to show(), which brings it forward.
    if (current().window && current().window->isVisible()) {
        close();
        return;
    }
    show(actions);
}

void PartnerPanel::close() {
    if (current().window) current().window->close();
    current() = {};
}

QWidget* PartnerPanel::window() {
    return current().window.data();
}

PartnerView* PartnerPanel::view() {
    // The view is reported only together with its window.
    return current().window ? current().view.data() : nullptr;
}
