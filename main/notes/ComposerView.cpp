/*
 * Lets the user write or draw a note, choose a delay and send it as a reminder. The state is a
 * sender, a mode, an optional delay, the strokes and the field's text; changes to it end in
 * refresh(), which sets the buttons and the preview from that state. Whether sending is possible
 * is worked out from the same state, and send() checks it again because the keyboard can reach it
 * without the button. The view neither stores nor closes anything: the two callbacks given to the
 * constructor do that.
 */
#include "notes/ComposerView.h"

#include "notes/InkView.h"
#include "notes/NoteCardView.h"
#include "notes/NoteLook.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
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

constexpr int kInset = 18;
constexpr int kRowSpacing = 14;
constexpr int kFieldInset = 12;
constexpr double kFieldFontSize = 28;
constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;

// Bordered buttons in the panel colours; a "tinted" one is filled pink.
QString buttonStyle(bool dark) {
    using PanelKit::css;
    const QColor card = Palette::card().resolve(dark);
    const QColor line = Palette::line().resolve(dark);
    const QColor ink = Palette::ink().resolve(dark);
    const QColor accent = Palette::accent().resolve(dark);
    QColor disabled = ink;
    disabled.setAlphaF(0.35f);
    // Later rules win over earlier ones here, so the property rules refine the plain button look.
    // The numbers follow the order of the css() arguments, and %3 and %5 are used twice.
    return QString(
               "QPushButton { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 6px; padding: 3px 10px; }"
               "QPushButton:pressed { background: %3; }"
               "QPushButton:disabled { color: %4; }"
               "QPushButton[tinted=\"true\"] { background: %5; color: white; border-color: %5; }"
               "QPushButton[segment=\"true\"] { border-radius: 0; margin: 0; }"
               "QPushButton[segment=\"true\"]:checked { background: %6; font-weight: 600; }"
               "QPushButton[borderless=\"true\"] { background: transparent; border: none;"
               " color: %7; padding: 2px 4px; }")
        .arg(css(card), css(ink), css(line), css(disabled), css(accent),
             css(Palette::accentSoft().resolve(dark)), css(NoteCardView::ink().lighter(150)));
}

// A row of segments, one checked, in one rounded frame.
QWidget* segmented(const QStringList& titles, QList<QPushButton*>& buttons,
                   const std::function<void(int)>& picked, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new QPushButton(titles[i], row);
        b->setCheckable(true);
        b->setAutoDefault(false);
        // Segments never take the focus, so the caret stays in the text field while the user
        // switches.
        b->setFocusPolicy(Qt::NoFocus);
        b->setProperty("segment", true);
        b->setFont(PanelKit::font(13));
        b->setMinimumHeight(26);
        // Only the index is reported. A click also toggles the button itself, and refresh()
        // corrects that: clicking the segment already checked leaves it checked.
        QObject::connect(b, &QPushButton::clicked, row, [picked, i] { picked(i); });
        layout->addWidget(b, 1);
        buttons << b;
    }
    return row;
}

}  // namespace

// The buttons are created in this order, and refresh() matches them to the list by index.
const QList<ComposerView::Quick>& ComposerView::allQuicks() {
    static const QList<Quick> all{Quick::seconds10, Quick::minute1, Quick::minutes10, Quick::hour1};
    return all;
}

// This text is also the key handed to T() for the button's label, so changing it affects the
// translation lookup.
QString ComposerView::rawValue(Quick quick) {
    switch (quick) {
        case Quick::seconds10:
            return "10 sn (test)";
        case Quick::minute1:
            return "1 dk";
        case Quick::minutes10:
            return "10 dk";
        case Quick::hour1:
            return "1 saat";
    }
    return {};
}

int ComposerView::seconds(Quick quick) {
    switch (quick) {
        case Quick::seconds10:
            return 10;
        case Quick::minute1:
            return 60;
        case Quick::minutes10:
            return 600;
        case Quick::hour1:
            return 3600;
    }
    return 0;
}

QString ComposerView::rawValue(Mode mode) {
    return mode == Mode::write ? "Yaz" : "El yazısı";
}

// Builds the rows from top to bottom, then applies the starting mode. The two cards share one
// place in the column, as only the card of the current mode is visible.
ComposerView::ComposerView(std::function<void(const Reminder&)> onSend,
                           std::function<void()> onCancel, bool startInDrawMode, bool developerMode,
                           QWidget* parent)
    : QWidget(parent),
      onSend_(std::move(onSend)),
      onCancel_(std::move(onCancel)),
      dark_(PanelThemes::isDark(PanelThemes::current())) {
    setFixedWidth(int(kWidth));
    setStyleSheet(buttonStyle(dark_));
    const int inner = int(kWidth) - 2 * kInset;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kRowSpacing);

    // Without the picker fromButtons_ stays empty, the loop over it in refresh() does nothing, and
    // the sender keeps its initial value.
    if (developerMode) {
        QWidget* picker = segmented(
            {T("Kendime"), "Ondan (test)"}, fromButtons_,
            [this](int i) { setFrom(i == 0 ? Reminder::Kind::mine : Reminder::Kind::partner); },
            this);
        picker->setAccessibleName(T("Kimden"));
        column->addWidget(picker);
    }
    QWidget* modes = segmented(
        {T(rawValue(Mode::write)), T(rawValue(Mode::draw))}, modeButtons_,
        [this](int i) { setMode(i == 0 ? Mode::write : Mode::draw); }, this);
    modes->setAccessibleName(T("Tür"));
    column->addWidget(modes);

    // Writing: the handwriting field on paper, two to four lines high.
    writeCard_ = NoteLook::paperCard(true, this);
    auto* writeLayout = new QVBoxLayout(writeCard_);
    writeLayout->setContentsMargins(kFieldInset, kFieldInset - 4, kFieldInset, kFieldInset - 4);
    field_ = NoteLook::handwritingField(kFieldFontSize, T("ör. yarın 9'da annemi ara"), writeCard_);
    field_->setTabChangesFocus(true);
    // The field would otherwise handle Return itself and insert a line break, so its keys are seen
    // in eventFilter() first.
    field_->installEventFilter(this);
    writeLayout->addWidget(field_);
    // The field's height is fitted before the refresh, on every change, including text set through
    // setText().
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        fitTextField();
        refresh();
    });
    column->addWidget(writeCard_);

    // Drawing: the ink canvas on paper with "Temizle" in its corner.
    drawCard_ = NoteLook::paperCard(true, this);
    drawCard_->setFixedSize(canvasSize().toSize());
    ink_ = new InkView(drawCard_);
    ink_->setGeometry(QRect(QPoint(0, 0), canvasSize().toSize()));
    // The canvas already shows these strokes, so they are only copied. Going through setStrokes()
    // would push them back into the canvas that reported them.
    ink_->onChange = [this](const QList<Stroke>& strokes) {
        strokes_ = strokes;
        refresh();
    };
    auto* clear = new QPushButton(T("Temizle"), drawCard_);
    clear->setProperty("borderless", true);
    clear->setFont(PanelKit::font(12));
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setCursor(Qt::PointingHandCursor);
    clear->adjustSize();
    // Keeps the button's right edge 8 pixels inside the card. It needs the width that adjustSize()
    // has just set.
    clear->move(drawCard_->width() - 8 - clear->width(), 8);
    connect(clear, &QPushButton::clicked, this, [this] { setStrokes({}); });
    column->addWidget(drawCard_);

    auto* quicks = new QHBoxLayout;
    quicks->setSpacing(6);
    for (Quick q : allQuicks()) {
        auto* b = new QPushButton(T(rawValue(q)), this);
        b->setFont(PanelKit::font(12));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, q] { clickQuick(q); });
        quicks->addWidget(b);
        quickButtons_ << b;
    }
    quicks->addStretch(1);
    column->addLayout(quicks);

    preview_ = new QLabel(this);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    preview_->setFont(PanelKit::font(12.5));
    // A fixed width lets refresh() work out how tall the wrapped text will be.
    preview_->setFixedWidth(inner);
    column->addWidget(preview_);

    auto* actions = new QHBoxLayout;
    auto* cancel = new QPushButton(T("Vazgeç"), this);
    cancel->setFont(PanelKit::font(13));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    sendButton_ = new QPushButton(T("Gönder 💌"), this);
    sendButton_->setFont(PanelKit::font(13, QFont::DemiBold));
    sendButton_->setAutoDefault(false);
    sendButton_->setProperty("tinted", true);
    connect(sendButton_, &QPushButton::clicked, this, [this] { send(); });
    actions->addWidget(cancel);
    actions->addStretch(1);
    actions->addWidget(sendButton_);
    column->addLayout(actions);

    // These come last because they touch both cards, the preview and the send button, which must
    // all exist by now.
    setMode(startInDrawMode ? Mode::draw : Mode::write);
    fitTextField();
    refresh();
}

void ComposerView::setFrom(Reminder::Kind from) {
    from_ = from;
    refresh();
}

void ComposerView::setMode(Mode mode) {
    // Switching only changes what is visible and what counts: text and strokes are both kept, and
    // noteText(), canSend() and send() go by mode_.
    mode_ = mode;
    writeCard_->setVisible(mode == Mode::write);
    drawCard_->setVisible(mode == Mode::draw);
    // The canvas keeps its strokes while hidden, so switching back shows
    // exactly what would be sent.
    if (mode == Mode::write) {
        field_->setFocus();
    } else {
        ink_->setFocus();
    }
    refresh();
}

QString ComposerView::text() const {
    return field_->toPlainText();
}

void ComposerView::setText(const QString& text) {
    field_->setPlainText(text);
}

void ComposerView::clickQuick(Quick quick) {
    // Clicking the chosen delay again removes the choice. With "1 dk" chosen, another click on it
    // leaves no delay, while a click on "1 saat" switches to that.
    quick_ = quick_ == quick ? std::nullopt : std::optional<Quick>(quick);
    refresh();
}

void ComposerView::setStrokes(const QList<Stroke>& strokes) {
    // Sets both copies, the one that is sent and the one on the canvas, so they agree whatever the
    // canvas reports back.
    strokes_ = strokes;
    if (strokes_.isEmpty())
        ink_->clear();
    else
        ink_->setStrokes(strokes_);
    refresh();
}

std::optional<QDateTime> ComposerView::due() const {
    if (!quick_) return std::nullopt;
    // Counted from the moment of the call, not from the click on the delay. With ten minutes
    // chosen at 14:00 and the note sent at 14:05, it is due at 14:15; the preview shows the time
    // as of the last refresh.
    return RunLoop::now().addSecs(seconds(*quick_));
}

QString ComposerView::noteText() const {
    // Text typed before switching to drawing stays in the field but is left out of the preview and
    // of the reminder.
    return mode_ == Mode::draw ? QString() : text().trimmed();
}

bool ComposerView::canSend() const {
    // A delay is required in both modes. Beyond that, only the current mode's content counts:
    // strokes left on the canvas do not make an empty text sendable, and text of spaces alone is
    // trimmed to nothing.
    if (!due()) return false;
    return mode_ == Mode::draw ? !strokes_.isEmpty() : !noteText().isEmpty();
}

QString ComposerView::preview() const {
    const auto when = due();
    if (!when) return T("⏰ Ne zaman? Aşağıdan seç");
    QString line = "⏰ " + TimeLabel::repeatText(std::nullopt, false, *when);
    // A drawn note has no text here, so its preview shows the time alone.
    if (const QString note = noteText(); !note.isEmpty()) line += "  ·  “" + note + "”";
    return line;
}

void ComposerView::send() {
    // Taken once and used for the reminder; canSend() makes its own call only to see whether a
    // delay is chosen.
    const auto when = due();
    if (!when || !canSend()) return;
    Reminder reminder{.kind = from_, .text = noteText(), .due = *when};
    if (mode_ == Mode::draw) {
        reminder.strokes = strokes_;
        // The strokes are in the coordinates of the canvas, so its size travels with them.
        reminder.canvas = canvasSize();
    }
    if (onSend_) onSend_(reminder);
}

void ComposerView::fitTextField() {
    // Keeps the field between two and four lines high. The card is then fixed to that height plus
    // its 8 pixel margins at top and bottom: a field of 80 makes a card of 96.
    const int height = NoteLook::fitLines(field_, kMinLines, kMaxLines, 4);
    const auto margins = writeCard_->layout()->contentsMargins();
    writeCard_->setFixedHeight(height + margins.top() + margins.bottom());
}

// Reads the state and changes only the widgets, so it can be called after any change and as often
// as needed.
void ComposerView::refresh() {
    for (int i = 0; i < fromButtons_.size(); ++i) {
        // The first button stands for "mine" and the second for the rest. For a partner note, i =
        // 0 compares true with false and is unchecked, while i = 1 compares false with false and
        // is checked.
        fromButtons_[i]->setChecked((i == 0) == (from_ == Reminder::Kind::mine));
    }
    for (int i = 0; i < modeButtons_.size(); ++i) {
        modeButtons_[i]->setChecked((i == 0) == (mode_ == Mode::write));
    }
    for (int i = 0; i < quickButtons_.size(); ++i) {
        // An empty quick_ equals none of the entries, so no button is tinted until a delay is
        // chosen.
        NoteLook::setFlag(quickButtons_[i], "tinted", quick_ == allQuicks()[i]);
    }
    preview_->setText(preview());
    QPalette p = preview_->palette();
    p.setColor(QPalette::WindowText, (due() ? Palette::ink() : Palette::muted()).resolve(dark_));
    preview_->setPalette(p);
    // Must follow setText(), since the height comes from the new text as wrapped at the label's
    // fixed width.
    preview_->setFixedHeight(preview_->heightForWidth(preview_->width()));
    const bool sendable = canSend();
    sendButton_->setEnabled(sendable);
    NoteLook::setFlag(sendButton_, "tinted", sendable);
}

// Handles keys that reach the view itself, for example when a child with the focus leaves them
// unhandled. Other keys go on to the base class.
void ComposerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onCancel_) onCancel_();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Nothing happens when the note is incomplete, as send() returns early, but the key is
        // still used up.
        send();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ComposerView::eventFilter(QObject* watched, QEvent* event) {
    // Return sends from the field; Shift + Return starts a new line.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // Returning true stops the key here, so the field adds no line break even when send()
            // had nothing to send.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (onCancel_) onCancel_();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
