#include "notes/SmartInputView.h"

#include "notes/Handwriting.h"
#include "notes/NoteCardView.h"
#include "notes/SmartInput.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxLines = 3;

QString css(const QColor& c) {
    return QString("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(weight);
    return f;
}

// The field's paper: always light, whatever the panel's appearance.
class FieldPaper : public QWidget {
  public:
    explicit FieldPaper(QWidget* parent) : QWidget(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, NoteCardView::paper());
    }
};

}  // namespace

SmartInputView::SmartInputView(std::function<void()> onDone, std::function<QPointF()> origin,
                               bool autofocus, QWidget* parent)
    : QWidget(parent),
      onDone_(std::move(onDone)),
      origin_(std::move(origin)),
      autofocus_(autofocus) {
    const bool dark = PanelThemes::isDark(PanelThemes::current());
    setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 5px; padding: 2px 7px; }"
                          "QPushButton:pressed { background: %3; }"
                          "QPushButton[tinted=\"true\"] { background: %4; color: white;"
                          " border-color: %4; }")
                      .arg(css(Palette::card().resolve(dark)), css(Palette::ink().resolve(dark)),
                           css(Palette::line().resolve(dark)),
                           css(Palette::accent().resolve(dark))));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* paper = new FieldPaper(this);
    auto* paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(12, 8, 12, 8);
    field_ = new QPlainTextEdit(paper);
    field_->setFrameShape(QFrame::NoFrame);
    field_->setFont(Handwriting::font(kFontSize));
    field_->setPlaceholderText("Yaz… (ör. yarın 9'da ilaç, süt bitti)");
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->document()->setDocumentMargin(0);
    {
        QPalette p = field_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, NoteCardView::ink());
        QColor placeholder = NoteCardView::ink();
        placeholder.setAlphaF(0.35f);
        p.setColor(QPalette::PlaceholderText, placeholder);
        field_->setPalette(p);
    }
    field_->installEventFilter(this);
    paperLayout->addWidget(field_);
    column->addWidget(paper);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (text().isEmpty()) picked_.reset();
        fitField();
        refresh();
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    for (Intent intent : Intent::all()) {
        auto* chip = new QPushButton(intent.title(), this);
        chip->setFont(systemFont(11.5));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setAutoDefault(false);
        connect(chip, &QPushButton::clicked, this, [this, intent] { pick(intent); });
        row->addWidget(chip);
        chips_ << chip;
    }
    row->addStretch(1);
    column->addLayout(row);

    preview_ = new QLabel(this);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    preview_->setFont(systemFont(11));
    {
        QPalette p = preview_->palette();
        p.setColor(QPalette::WindowText, Palette::muted().resolve(dark));
        preview_->setPalette(p);
    }
    column->addWidget(preview_);

    fitField();
    refresh();
}

QString SmartInputView::text() const {
    return field_->toPlainText();
}

void SmartInputView::setText(const QString& text) {
    field_->setPlainText(text);
    field_->moveCursor(QTextCursor::End);
}

void SmartInputView::pick(Intent intent) {
    picked_ = intent;
    refresh();
}

Intent SmartInputView::effectiveIntent() const {
    return picked_ ? *picked_ : SmartInput::guess(text());
}

void SmartInputView::cycle() {
    const QList<Intent>& all = Intent::all();
    const auto i = all.indexOf(effectiveIntent());
    pick(all[(i + 1) % all.size()]);
}

QString SmartInputView::previewText() const {
    return SmartInput::preview(text(), effectiveIntent());
}

void SmartInputView::send() {
    const QString typed = text();
    if (typed.trimmed().isEmpty()) return;
    const QPointF from = origin_ ? origin_() : QPointF();
    const Intent intent = effectiveIntent();
    field_->clear();
    picked_.reset();
    refresh();
    if (onDone_) onDone_();
    SmartInput::perform(typed, intent, from);
}

void SmartInputView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (autofocus_) field_->setFocus();
}

bool SmartInputView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                send();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                cycle();
                return true;
            case Qt::Key_Escape:
                if (onExit) onExit();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SmartInputView::fitField() {
    const QFontMetricsF metrics(field_->font());
    const int lines = std::clamp(int(field_->document()->documentLayout()->documentSize().height()),
                                 1, kMaxLines);
    field_->setFixedHeight(int(std::ceil(lines * metrics.lineSpacing())) + 2);
}

void SmartInputView::refresh() {
    const bool typed = !text().isEmpty();
    const Intent effective = effectiveIntent();
    for (int i = 0; i < chips_.size(); ++i) {
        const bool tinted = typed && Intent::all()[i] == effective;
        if (chips_[i]->property("tinted").toBool() == tinted) continue;
        chips_[i]->setProperty("tinted", tinted);
        chips_[i]->style()->unpolish(chips_[i]);
        chips_[i]->style()->polish(chips_[i]);
    }
    preview_->setText(previewText());
}
