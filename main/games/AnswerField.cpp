/*
 * Wraps a frameless, transparent plain text editor in a widget that paints the rounded box, its
 * outline and the focus colour. Text changes and resizes lead to fitHeight, which sets the whole
 * widget's height from the editor's line count. An event filter on the editor turns Return into
 * submitted() and passes focus changes on as repaints.
 */
#include "games/AnswerField.h"

#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPadX = 7, kPadY = 5;

}  // namespace

AnswerField::AnswerField(const QString& placeholder, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    edit_ = new QPlainTextEdit(this);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setFont(PanelKit::font(13));
    edit_->setPlaceholderText(placeholder);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setStyleSheet("QPlainTextEdit { background: transparent; }");
    edit_->document()->setDocumentMargin(1);
    edit_->installEventFilter(this);
    box->addWidget(edit_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(edit_, &QPlainTextEdit::textChanged, this, &AnswerField::fitHeight);
    fitHeight();
}

QString AnswerField::text() const {
    return edit_->toPlainText();
}

void AnswerField::setText(const QString& text) {
    edit_->setPlainText(text);
}

// Counts wrapped lines over all paragraphs; one without a layout or lines still counts as one.
// With a line spacing of 16, empty text is raised to two lines and gives 32 + 4 + 10 = 46, while
// six lines are held at four, 78, and the editor scrolls.
void AnswerField::fitHeight() {
    int lines = 0;
    for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::clamp(lines, kMinLines, kMaxLines);
    const double line = QFontMetricsF(edit_->font()).lineSpacing();
    const int height = int(std::ceil(lines * line)) + 4 + 2 * kPadY;
    // Setting the height resizes the editor, which leads back here; the comparison ends that
    // round.
    if (height != this->height()) setFixedHeight(height);
}

bool AnswerField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            emit submitted();
            // Swallows the key so that the editor adds no line break. With Shift held it goes
            // through and does.
            return true;
        }
    }
    // A change of width sends no textChanged, so the resize is watched as well.
    if (watched == edit_ && event->type() == QEvent::Resize) fitHeight();
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void AnswerField::paintEvent(QPaintEvent*) {
    const bool dark = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
    // Runs on the first paint and when the appearance flips, not on each paint, since a new
    // palette makes the editor repaint.
    if (!themed_ || dark != dark_) {
        // The editor's text colours follow the window's appearance.
        themed_ = true;
        dark_ = dark;
        QPalette pal = edit_->palette();
        pal.setColor(QPalette::Text, Palette::ink().resolve(dark));
        pal.setColor(QPalette::PlaceholderText, Palette::muted().resolve(dark));
        pal.setColor(QPalette::Highlight, Palette::accent().resolve(dark));
        pal.setColor(QPalette::HighlightedText, Qt::white);
        edit_->setPalette(pal);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(dark ? QColor(30, 22, 38) : QColor(Qt::white));
    QColor edge = Palette::line().resolve(dark);
    // A line colour with alpha below 60 gives way to white at 60; focus overrides either.
    if (edge.alpha() < 60) edge = QColor(255, 255, 255, 60);
    if (edit_->hasFocus()) edge = Palette::accent().resolve(dark);
    p.setPen(QPen(edge, 1));
    p.drawRoundedRect(r, 6, 6);
}
