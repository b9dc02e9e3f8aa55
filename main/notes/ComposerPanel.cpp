/*
 * Hosts the composer in a single floating window and connects its send and cancel actions to the
 * reminder store and to closing. The open window is tracked by one weak pointer kept as a program
 * service: show() fills it, while close() and the close event empty it. The window deletes itself
 * when closed, so code that may run later checks a weak pointer before touching it.
 */
#include "notes/ComposerPanel.h"

#include "notes/ComposerView.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/OpenWindow.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Snapshots.h"
#include "stage/Palette.h"
#include "stage/PanelBackground.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QCloseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double kSnapshotDelay = 1;

}  // namespace

Services::Maker ComposerPanel::openState() {
    return OpenWindow<ComposerPanel>::maker();
}

QPointer<ComposerPanel>& ComposerPanel::opened() {
    return OpenWindow<ComposerPanel>::get();
}

std::function<bool()>& ComposerPanel::developerMode() {
    return Services::get<Hooks>().developerMode;
}

ComposerPanel* ComposerPanel::current() {
    return opened().data();
}

ComposerPanel::ComposerPanel(bool drawing)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      dark_(PanelThemes::isDark(PanelThemes::current())) {
    setWindowTitle(T("Not / hatırlatıcı"));
    setAttribute(Qt::WA_DeleteOnClose);
    PanelThemes::setAppearance(this, PanelThemes::appearance(PanelThemes::current()));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Palette::ink().resolve(dark_));
    p.setColor(QPalette::ButtonText, Palette::ink().resolve(dark_));
    setPalette(p);

    // The view keeps these callbacks, so they hold the panel weakly and do nothing once it is
    // gone.
    QPointer<ComposerPanel> weak(this);
    auto onSend = [weak](const Reminder& reminder) {
        if (!weak) return;
        ReminderStore::shared().add(reminder);
        ComposerPanel::close();
    };
    auto onCancel = [weak] {
        if (weak) ComposerPanel::close();
    };
    // The hook may not be installed, and calling an empty std::function throws, so it is tested
    // first. Without it the sender picker is not offered.
    const bool developer = developerMode() && developerMode()();
    view_ = new ComposerView(onSend, onCancel, drawing, developer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to its content's size: it grows and shrinks with the text field and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

void ComposerPanel::show(bool drawing) {
    // With a composer already open, `drawing` is ignored, so the user's unfinished note and mode
    // are kept.
    if (opened()) {
        // Qualified because the static show(bool) of this class hides QWidget's own.
        opened()->QWidget::show();
        opened()->raise();
        opened()->activateWindow();
        return;
    }
    auto* panel = new ComposerPanel(drawing);
    opened() = panel;
    PanelKit::showCentred(panel);

    if (Snapshots::on()) {
        const QString path = Snapshots::folder() + "/composer.png";
        QPointer<ComposerPanel> weak(panel);
        // The user may close the window within this second, hence the weak pointer.
        wait(kSnapshotDelay, [weak, path] {
            if (weak) weak->saveSnapshot(path);
        });
    }
}

void ComposerPanel::close() {
    if (!opened()) return;
    ComposerPanel* panel = opened();
    // Emptied before closing, so current() no longer returns a window that is going away and a
    // show() from here on makes a new one.
    opened() = nullptr;
    panel->QWidget::close();
}

void ComposerPanel::saveSnapshot(const QString& path) {
    const QPixmap picture = grab();
    if (picture.isNull()) return;
    // Only a written file is reported as saved.
    if (!picture.save(path, "PNG")) {
        logLine("composer snapshot failed " + path);
        return;
    }
    logLine("composer snapshot " + path + " size=(" + QString::number(width()) + ", " +
            QString::number(height()) + ")");
}

void ComposerPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelBackground::paint(p, QRectF(rect()), dark_);
}

void ComposerPanel::closeEvent(QCloseEvent* event) {
    // This path empties the slot when the user closes the window from its title bar. The
    // comparison keeps an old panel from clearing the entry of a newer one.
    if (opened() == this) opened() = nullptr;
    QWidget::closeEvent(event);
}
