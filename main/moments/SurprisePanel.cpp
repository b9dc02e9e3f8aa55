/*
 * Shows one tool window around a composer and passes the finished gift to the sender. show()
 * raises the open panel or creates one, tracked by a guarded pointer that Services holds. An
 * accepted gift closes the panel and starts the Portal flight from where it stood; a refused one
 * leaves it open with its content.
 */
#include "moments/SurprisePanel.h"

#include "moments/SurpriseComposer.h"
#include "moments/SurpriseSend.h"
#include "notes/Portal.h"
#include "platform/Lang.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/Toast.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

struct Open {
    QPointer<SurprisePanel> panel;
};

QPointer<SurprisePanel>& open() {
    return Services::get<Open>().panel;
}

}  // namespace

SurprisePanel* SurprisePanel::current() {
    return open();
}

SurprisePanel::SurprisePanel() {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The panel owns itself: Qt deletes it after it closes, and the QPointer in Open then becomes
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("🎁 Küçük sürpriz"));
    // Always the light look, whatever the desktop's theme.
    QPalette light = palette();
    light.setColor(QPalette::Window, Palette::background().light);
    light.setColor(QPalette::WindowText, Palette::ink().light);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Palette::ink().light);
    light.setColor(QPalette::PlaceholderText, Palette::muted().light);
    setPalette(light);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Ties the window to the layout's size hint, so it follows the pad, preview and warning and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    composer_ = new SurpriseComposer(
        T("🎁 Kutuya koy ve gönder"), [this](const Surprise& s) { return send(s); }, this);
    // 360 less the 16 px margin on each side.
    composer_->setFixedWidth(360 - 32);
    layout->addWidget(composer_);
}

void SurprisePanel::show() {
    if (SurprisePanel* panel = open()) {
        panel->raise();
        panel->activateWindow();
        return;
    }
    auto* panel = new SurprisePanel;
    open() = panel;
    PanelKit::showCentred(panel);
}

void SurprisePanel::closeEvent(QCloseEvent* event) {
    // Deletion comes only later, from the event loop, so the pointer is cleared now; a show() in
    // between then builds a new panel instead of raising the closed one.
    if (open() == this) open() = nullptr;
    QWidget::closeEvent(event);
}

bool SurprisePanel::send(const Surprise& surprise) {
    // Measured before close(), because the flight starts at the panel's centre.
    const QRect g = frameGeometry();
    const QPointF from = Screens::fromQt(QPointF(g.center()));
    const Screen primary = Geo::primary();
    const SurpriseSend::Result result = SurpriseSend().send(surprise);
    if (!result.sent) {
        // The panel stays with its content; the cool-down warned by itself.
        if (result.toast)
            Toast::show(*result.toast, Screens::fromQt(QPointF(g.center().x(), g.top())), primary);
        return false;
    }
    // The deferred deletion keeps the composer alive while its own send(), which called this, goes
    // on to clear its fields.
    close();
    Portal::send(HandoffSession::card("gift.fill", 54), from, Screens::qtScreen(primary),
                 result.toast.value_or(QString()));
    return true;
}

Services::Maker SurprisePanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}
