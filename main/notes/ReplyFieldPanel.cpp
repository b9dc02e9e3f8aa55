#include "notes/ReplyFieldPanel.h"

#include "notes/Handwriting.h"
#include "notes/NoteCardView.h"
#include "platform/Lang.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

ReplyFieldPanel::ReplyFieldPanel(const QRectF& frame)
    : OverlayWindow(frame, 26, true), field_(new QPlainTextEdit(this)) {
    // An overlay that must take typing: the window manager never sees it, so
    // activating it sets the X input focus on it directly.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, false);
    setFocusPolicy(Qt::StrongFocus);

    field_->setGeometry(QRect(QPoint(0, 0), size()));

    field_->setFrameShape(QFrame::NoFrame);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setAutoFillBackground(false);
    field_->viewport()->setAutoFillBackground(false);
    field_->setStyleSheet("QPlainTextEdit { background: transparent; border: none; }");
    field_->document()->setDocumentMargin(0);
    field_->setFont(Handwriting::font(kFontSize));
    QPalette p = field_->palette();
    p.setColor(QPalette::Text, NoteCardView::ink());
    p.setColor(QPalette::PlaceholderText, QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    p.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(p);
    field_->setPlaceholderText(T("Cevabını yaz…"));
    field_->setTabChangesFocus(true);
    field_->installEventFilter(this);
    field_->viewport()->installEventFilter(this);
    setInputRegion(QRegion(rect()));
}

QString ReplyFieldPanel::text() const {
    return field_->toPlainText();
}

void ReplyFieldPanel::setText(const QString& text) {
    field_->setPlainText(text);
}

void ReplyFieldPanel::presentAndFocus() {
    present();
    setInputRegion(QRegion(rect()));
    activateWindow();
    field_->setFocus(Qt::OtherFocusReason);
}

bool ReplyFieldPanel::eventFilter(QObject* watched, QEvent* event) {
    // The window manager never sees this window, so a click does not give it
    // the keyboard back after another window took it: take it ourselves.
    if (watched == field_->viewport() && event->type() == QEvent::MouseButtonPress) {
        activateWindow();
        field_->setFocus(Qt::MouseFocusReason);
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter never makes a new line, also without a listener.
            if (onSubmit) onSubmit(text());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (onCancel) onCancel();
            return true;
        }
    }
    return OverlayWindow::eventFilter(watched, event);
}
