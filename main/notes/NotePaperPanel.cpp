/*
 * Puts up the single letter sheet, a frameless window around a PaperView, and sends what is
 * written on it. The opened() slot holds the live panel: show fills it or brings the existing
 * panel forward, and closeLetter empties it. The paper's cancel and send callbacks lead to
 * closeLetter and send; a sent letter closes the sheet and passes an envelope card to the portal,
 * while a failed one leaves the sheet open for another try.
 */
#include "notes/NotePaperPanel.h"

#include "notes/NoteCardView.h"
#include "notes/NotePaperSend.h"
#include "notes/PaperView.h"
#include "notes/Portal.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/OpenWindow.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Services.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Toast.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

constexpr double kSnapshotDelay = 0.3;
// The sheet sits this much above the middle of the screen.
constexpr double kAboveMiddle = 40;

}  // namespace

Services::Maker NotePaperPanel::openState() {
    return OpenWindow<NotePaperPanel>::maker();
}

QPointer<NotePaperPanel>& NotePaperPanel::opened() {
    return OpenWindow<NotePaperPanel>::get();
}

NotePaperPanel* NotePaperPanel::current() {
    return opened().data();
}

NotePaperPanel::NotePaperPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("Ona"));
    // The window is larger than the sheet by kShadow on each side, which is the room paintEvent
    // has for its rings.
    setFixedSize(kSheetSide + 2 * kShadow, kSheetSide + 2 * kShadow);
    paper_ = new PaperView(QSize(kSheetSide, kSheetSide), this);
    paper_->move(kShadow, kShadow);

    QPointer<NotePaperPanel> weak(this);
    paper_->onCancel = [weak] {
        if (weak) weak->closeLetter();
    };
    paper_->onSend = [weak](const QString& text, const QList<Stroke>& strokes, QSizeF canvas) {
        if (weak) weak->send(text, strokes, canvas);
    };
}

void NotePaperPanel::show() {
    if (opened()) {
        // Qualified because this class's own show hides QWidget's; a plain call would come back
        // here.
        opened()->QWidget::show();
        opened()->raise();
        opened()->activateWindow();
        return;
    }
    auto* panel = new NotePaperPanel;
    opened() = panel;
    // Read before the panel is activated, or it could name this window instead of the one to
    // return to.
    panel->previousApp_ = ActiveWindow::current();

    // Centred in the primary screen's visible frame, 40 pt above the middle
    // (global coordinates are y up).
    const QRectF visible = Geo::primary().visibleFrame;
    const QRectF sheet(visible.center().x() - kSheetSide / 2.0,
                       visible.center().y() - kSheetSide / 2.0 + kAboveMiddle, kSheetSide,
                       kSheetSide);
    const QRectF qtSheet = Screens::toQt(sheet);
    // The shadow margin is taken off so that the sheet, not the window around it, lands on the
    // computed spot.
    panel->move(int(std::lround(qtSheet.x())) - kShadow, int(std::lround(qtSheet.y())) - kShadow);

    panel->QWidget::show();
    panel->raise();
    panel->activateWindow();
    panel->paper_->textView()->setFocus();
    panel->paper_->popIn();
}

void NotePaperPanel::closeLetter() {
    if (opened() != this) return;
    // Emptied at once, since WA_DeleteOnClose deletes the panel only on a later turn: a show in
    // between makes a new panel, and a second closeLetter returns above.
    opened() = nullptr;
    hide();
    close();
    if (previousApp_) ActiveWindow::activate(*previousApp_);
}

void NotePaperPanel::send(const QString& text, const QList<Stroke>& strokes, QSizeF canvas) {
    if (sending_) return;
    sending_ = true;
    // Taken now, because the panel may be gone when the result arrives.
    const QRectF frame = Screens::fromQt(QRectF(frameGeometry()));
    QPointer<NotePaperPanel> self(this);
    // The sheet closes once the letter is kept: that is what tells the user it went.
    NotePaperSend().send(text, strokes, canvas, [self, frame](const NotePaperSend::Result& result) {
        // In y-up coordinates QRectF's bottom() is the higher edge on screen, so taking kShadow
        // off it gives the sheet's top edge.
        if (!result.sent) {
            if (self) self->sending_ = false;
            // The sheet stays with its words; the toast sits over its top edge.
            Toast::show(result.toast, QPointF(frame.center().x(), frame.bottom() - kShadow),
                        Geo::primary());
            return;
        }
        if (self) self->closeLetter();
        Portal::send(HandoffSession::card("envelope.fill", 54), frame.center(),
                     Screens::qtScreen(Geo::primary()), result.toast);
    });
}

void NotePaperPanel::debugSnapshot(const QString& path) {
    NotePaperPanel* panel = opened();
    if (!panel) return;
    // Through a cursor, so the ruled line height of the sheet's blocks stays.
    QTextCursor all(panel->paper_->textView()->document());
    all.select(QTextCursor::Document);
    QTextCharFormat ink = all.charFormat();
    ink.setForeground(NoteCardView::ink());
    all.insertText(T("Bugün seni çok özledim,") + "\n" + T("akşam erken gel"), ink);
    QPointer<NotePaperPanel> weak(panel);
    wait(kSnapshotDelay, [weak, path] {
        if (!weak) return;
        const QPixmap picture = weak->paper_->grab();
        if (picture.isNull()) return;
        // Only a written file is reported as saved.
        logLine(picture.save(path, "PNG") ? QString("paper snapshot saved")
                                          : "paper snapshot failed " + path);
    });
}

void NotePaperPanel::paintEvent(QPaintEvent*) {
    // A soft shadow under the sheet, in a few widening rings.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(kShadow, kShadow, kSheetSide, kSheetSide);
    // Each ring is faint, but they overlap, so the shadow is darkest beside the sheet. The shift
    // of 4 drops it downwards: a ring with i = 10 reaches 6 above the sheet and 14 below.
    for (int i = kShadow; i > 0; i -= 2) {
        QPainterPath ring;
        ring.addRoundedRect(sheet.adjusted(-i, -i + 4, i, i + 4), 12 + i, 12 + i);
        p.fillPath(ring, QColor(0, 0, 0, 5));
    }
}
