/*
 * Holds the text field, the intent chips and the preview line, and keeps them in step with the
 * field's text and picked_, the intent chosen by hand. Typing, a chip or Tab ends in refresh,
 * which works out the effective intent and updates chips and preview from it. Return goes to send,
 * which hands the text to SmartInput::perform and, once it is taken, empties the bar and tells the
 * host through onDone_. The host supplies the starting point for animations through origin_.
 */
#include "notes/SmartInputView.h"

#include "notes/NoteLook.h"
#include "notes/SmartInput.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxLines = 3;

}  // namespace

SmartInputView::SmartInputView(std::function<void()> onDone, std::function<QPointF()> origin,
                               bool autofocus, QWidget* parent)
    : QWidget(parent),
      onDone_(std::move(onDone)),
      origin_(std::move(origin)),
      autofocus_(autofocus) {
    const bool dark = PanelThemes::isDark(PanelThemes::current());
    using PanelKit::css;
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

    auto* paper = NoteLook::paperCard(false, this);
    auto* paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(12, 8, 12, 8);
    field_ = NoteLook::handwritingField(kFontSize, "Yaz… (ör. yarın 9'da ilaç, süt bitti)", paper);
    // Filtered so that Return, Tab and Escape reach eventFilter before the editor can put a line
    // break or a tab into the text.
    field_->installEventFilter(this);
    paperLayout->addWidget(field_);
    column->addWidget(paper);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // Emptying the field drops the hand-picked intent, so the next line is guessed afresh.
        if (text().isEmpty()) picked_.reset();
        fitField();
        refresh();
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    // Chips are added in the order of Intent::all(), because refresh pairs the two by index.
    for (Intent intent : Intent::all()) {
        auto* chip = new QPushButton(intent.title(), this);
        chip->setFont(PanelKit::font(11.5));
        // A click must not take the keyboard from the field, or typing and Return would stop
        // working after a pick.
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
    preview_->setFont(PanelKit::font(11));
    {
        QPalette p = preview_->palette();
        p.setColor(QPalette::WindowText, Palette::muted().resolve(dark));
        preview_->setPalette(p);
    }
    column->addWidget(preview_);

    // Comes last, because refresh needs the chips and the preview label to exist.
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
    // Starting from the effective intent lets Tab move off a guess as well as a pick. From the
    // last of the four the index wraps: (3 + 1) % 4 is 0, the first again.
    const auto i = all.indexOf(effectiveIntent());
    pick(all[(i + 1) % all.size()]);
}

QString SmartInputView::previewText() const {
    return SmartInput::preview(text(), effectiveIntent());
}

void SmartInputView::send() {
    const QString typed = text();
    if (typed.trimmed().isEmpty()) return;
    // Asked before onDone_ runs, while the host's window still stands.
    const QPointF from = origin_ ? origin_() : QPointF();
    // A refused text stays in the field, and the bar open, for another try.
    if (!SmartInput::perform(typed, effectiveIntent(), from)) return;
    field_->clear();
    picked_.reset();
    refresh();
    // Comes after the clean-up, since the host may close the bar in this call.
    if (onDone_) onDone_();
}

void SmartInputView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (autofocus_) field_->setFocus();
}

bool SmartInputView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers are not looked at, so Shift+Return sends as well, and Shift+Tab, which arrives
        // as Backtab, goes forward just like Tab.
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
    NoteLook::fitLines(field_, 1, kMaxLines, 2);
}

void SmartInputView::refresh() {
    // An empty field tints no chip, even though effectiveIntent still gives one.
    const bool typed = !text().isEmpty();
    const Intent effective = effectiveIntent();
    for (int i = 0; i < chips_.size(); ++i) {
        NoteLook::setFlag(chips_[i], "tinted", typed && Intent::all()[i] == effective);
    }
    preview_->setText(previewText());
}
