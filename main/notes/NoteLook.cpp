/*
 * Builds the paper sheet and the handwriting field of the note windows, and fits the field's
 * height and a widget's style flags to their current state. The field's background is transparent,
 * so the paper painted behind it shows through; both take their colours from NoteCardView.
 */
#include "notes/NoteLook.h"

#include "notes/Handwriting.h"
#include "notes/NoteCardView.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

class PaperCard : public QWidget {
  public:
    PaperCard(bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, NoteCardView::paper());
        if (!outlined_) return;
        p.setPen(QPen(QColor(0, 0, 0, 28), 1));
        p.drawPath(path);
    }

  private:
    bool outlined_;
};

}  // namespace

namespace NoteLook {

QWidget* paperCard(bool outlined, QWidget* parent) {
    return new PaperCard(outlined, parent);
}

QPlainTextEdit* handwritingField(double fontSize, const QString& placeholder, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setFrameShape(QFrame::NoFrame);
    field->setFont(Handwriting::font(fontSize));
    field->setPlaceholderText(placeholder);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no margin the text's height is just lines times line spacing, which is what fitLines
    // counts on.
    field->document()->setDocumentMargin(0);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, NoteCardView::ink());
    QColor placeholderInk = NoteCardView::ink();
    placeholderInk.setAlphaF(0.35f);
    p.setColor(QPalette::PlaceholderText, placeholderInk);
    field->setPalette(p);
    return field;
}

// With three lines at a spacing of 20.4 and a padding of 8, the height is 62 + 8 = 70. minLines
// must not exceed maxLines, as std::clamp requires.
int fitLines(QPlainTextEdit* field, int minLines, int maxLines, int padding) {
    const QFontMetricsF metrics(field->font());
    // A plain-text document's layout measures its height in lines.
    const int lines = std::clamp(int(field->document()->documentLayout()->documentSize().height()),
                                 minLines, maxLines);
    const int height = int(std::ceil(lines * metrics.lineSpacing())) + padding;
    field->setFixedHeight(height);
    return height;
}

void setFlag(QWidget* widget, const char* name, bool value) {
    if (widget->property(name).toBool() == value) return;
    widget->setProperty(name, value);
    // Style-sheet rules that select on a property are matched when the widget is polished, so a
    // changed property shows only after this pair.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace NoteLook
