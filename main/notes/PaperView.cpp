/*
 * Draws a lined sheet on which one letter is typed and drawn at once. A text edit and an ink layer
 * share the writing area: the ink lies on top and takes the mouse, the text edit keeps the
 * keyboard. The send button and the send key both end in submit, which hands the content to onSend
 * or shakes the sheet; Escape and the cancel button call onCancel. Either callback may be unset.
 * Pop-in and shake share one Motion, which draws the sheet through a temporary graphics effect and
 * leaves the layout alone.
 */
#include "notes/PaperView.h"

#include "notes/Handwriting.h"
#include "notes/InkView.h"
#include "notes/NoteCardView.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kFrameSeconds = 1.0 / 60;

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Draws the sheet and its children through a transform (scale about the
// centre, then a horizontal shift), while an animation runs.
class TransformEffect : public QGraphicsEffect {
  public:
    double scale = 1;
    double shift = 0;

  protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Read from the last call back: the centre goes to the origin, the picture is scaled, then
        // it returns with the shift added, which is therefore not scaled. On a 440 pt sheet at
        // scale 0.85 the corner (0, 0) lands at (33, 33).
        painter->translate(box.center() + QPointF(shift, 0));
        painter->scale(scale, scale);
        painter->translate(-box.center());
        painter->drawPixmap(offset, picture);
        painter->restore();
    }
};

}  // namespace

// A keyframe animation of the sheet's scale and shift: evenly spaced
// values, linear between them, played once; the effect goes when it ends.
class PaperView::Motion {
  public:
    explicit Motion(PaperView* view) : view_(view) {}

    // An empty list leaves that property at rest. The lists should end at scale 1 and shift 0,
    // because the effect is removed at the end and the sheet would otherwise jump.
    void play(QList<double> scales, QList<double> shifts, double seconds) {
        scales_ = std::move(scales);
        shifts_ = std::move(shifts);
        seconds_ = seconds;
        // Progress comes from the clock and not from counted ticks, so a late frame skips ahead
        // instead of making the motion longer.
        started_ = RunLoop::uptime();
        effect_ = new TransformEffect;
        view_->setGraphicsEffect(effect_);  // the view owns and deletes it
        // Sets the first values before the first tick, so that a pop-in does not show the sheet at
        // full size for a frame.
        apply(0);
        timer_.start(kFrameSeconds, [this] {
            const double t = (RunLoop::uptime() - started_) / seconds_;
            if (t >= 1) {
                stop();
                return;
            }
            apply(t);
        });
    }

    void stop() {
        timer_.stop();
        // Removing the effect makes Qt delete it, so the pointer must be cleared with it.
        if (effect_) view_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
    }

    bool running() const { return effect_ != nullptr; }

  private:
    // With the shake's {0, -8, 8, -5, 5, 0} and t = 0.5 the position is 2.5, so i = 2, f = 0.5 and
    // the value is 8 + (-5 - 8) * 0.5 = 1.5. The min keeps i + 1 inside the list even at t = 1.
    static double at(const QList<double>& values, double t) {
        if (values.size() < 2) return values.value(0);
        const double position = t * double(values.size() - 1);
        const auto i = std::min(qsizetype(position), values.size() - 2);
        const double f = position - double(i);
        return values[i] + (values[i + 1] - values[i]) * f;
    }

    void apply(double t) {
        // An empty list must not reach at(), which would answer 0 and scale the sheet away to
        // nothing.
        effect_->scale = scales_.isEmpty() ? 1 : at(scales_, t);
        effect_->shift = shifts_.isEmpty() ? 0 : at(shifts_, t);
        effect_->update();
    }

    // Not owned: the sheet owns this Motion and outlives it.
    PaperView* view_;
    // Set only while a motion plays; running() relies on that.
    TransformEffect* effect_ = nullptr;
    QList<double> scales_, shifts_;
    double seconds_ = 0;
    double started_ = 0;
    Timer timer_;
};

PillButton::PillButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QWidget(parent), title_(title), action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const double r = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(capsule, rgb(0.93, 0.28, 0.43, pressed_ ? 0.8 : 1.0));
    p.setPen(Qt::white);
    p.setFont(PanelKit::font(17, QFont::Bold));
    p.drawText(QRectF(rect()), Qt::AlignCenter, title_);
}

void PillButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void PillButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    pressed_ = false;
    update();
    // A release outside the button calls the action off. The action comes last, so nothing of the
    // button is used after it, whatever the action closes.
    if (rect().contains(event->position().toPoint()) && action_) action_();
}

PaperView::PaperView(QSize size, QWidget* parent)
    : QWidget(parent), motion_(std::make_unique<Motion>(this)) {
    // The size is fixed, so the children are placed once, here.
    setFixedSize(size);
    const QRect area = writingArea();

    textView_ = new QTextEdit(this);
    textView_->setGeometry(area);
    textView_->setAcceptRichText(false);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setLineWrapMode(QTextEdit::WidgetWidth);
    // The text edit stays see-through so that the ruled lines painted by the sheet show behind the
    // words.
    textView_->setAttribute(Qt::WA_TranslucentBackground);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setFont(Handwriting::font(kFontSize));
    {
        QPalette p = textView_->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, NoteCardView::ink());
        textView_->setPalette(p);
    }
    QTextDocument* doc = textView_->document();
    doc->setDocumentMargin(0);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    // Belongs with ruledLines: text line n starts 6 + 38n below the top of the writing area and
    // its rule lies at 36 + 38n, always 30 below the start of the line. Changing one of these
    // numbers alone moves the words off the rules.
    frame.setTopMargin(6);
    frame.setLeftMargin(2);
    frame.setRightMargin(2);
    doc->rootFrame()->setFrameFormat(frame);
    // Every line is one ruled line high; new lines inherit the block format.
    QTextBlockFormat lines;
    lines.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor cursor(doc);
    cursor.setBlockFormat(lines);
    textView_->setTextCursor(cursor);
    textView_->installEventFilter(this);

    // All times of a letter count from its first point, pauses included: the
    // ink is never cleared while the sheet exists.
    ink_ = new InkView(this, InkView::Click::nothing);
    ink_->setFocusPolicy(Qt::NoFocus);
    ink_->setGeometry(area);
    ink_->onChange = [this](const QList<Stroke>&) { textView_->setFocus(); };

    const int w = width(), h = height();
    // Positions below are given from the bottom edge, as the sheet is laid out.
    auto fromBottom = [h](int x, int y, int width, int height) {
        // On a sheet 440 high the send button, 18 from the bottom and 44 high, gets its top at 440
        // - 18 - 44 = 378.
        return QRect(x, h - y - height, width, height);
    };

    auto* send = new PillButton(
        T("Gönder"), [this] { submit(); }, this);
    send->setGeometry(fromBottom(w - 164, 18, 140, 44));

    auto* cancel = new QPushButton(T("Vazgeç"), this);
    cancel->setFlat(true);
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFont(PanelKit::font(15));
    cancel->setStyleSheet(
        "QPushButton { border: none; background: transparent; color: rgb(128, 128, 128);"
        " text-align: left; padding-left: 4px; }"
        "QPushButton:pressed { color: rgb(90, 90, 90); }");
    // At least 80 pt wide; a longer translation gets the room it needs.
    const int cancelWidth = std::max(
        80, int(std::ceil(QFontMetricsF(cancel->font()).horizontalAdvance(cancel->text()))) + 12);
    cancel->setGeometry(fromBottom(18, 26, cancelWidth, 28));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });

    auto* hint = new QLabel(T("Klavyeyle yaz ya da fareyle çiz · Ctrl + Enter: gönder"), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(PanelKit::font(11.5));
    hint->setStyleSheet("color: rgb(140, 140, 140);");
    hint->setGeometry(fromBottom(26, 70, w - 52, 16));
    // A long translation is set smaller rather than cut off.
    for (double size = 11.5; size > 9; size -= 0.5) {
        // Tries 11.5, 11, 10.5, 10 and 9.5 and keeps the first that fits the label, or 9.5 when
        // none does.
        hint->setFont(PanelKit::font(size));
        if (QFontMetricsF(hint->font()).horizontalAdvance(hint->text()) <= hint->width()) break;
    }

    auto* heading = new QLabel(T("Ona"), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(PanelKit::font(13, QFont::DemiBold));
    heading->setStyleSheet("color: rgb(128, 122, 112);");
    heading->setGeometry(fromBottom(26, h - 46, 200, 18));

    ink_->raise();
}

// Defined here, where Motion is a complete type, as the unique_ptr needs in order to delete it.
PaperView::~PaperView() = default;

QRect PaperView::writingArea() const {
    // 24 pt in from the sides, 96 pt above the bottom, 62 pt below the top.
    return QRect(24, 62, width() - 48, height() - 158);
}

QList<double> PaperView::ruledLines() const {
    const QRect area = writingArea();
    QList<double> ys;
    // QRect::bottom() is top + height - 1, hence the + 1. On a 440 pt sheet the area runs from 62
    // to 344, which gives seven rules, from 98 to 326.
    for (double y = area.top() + 36; y < area.bottom() + 1; y += kLineHeight) ys << y;
    return ys;
}

void PaperView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(sheet, NoteCardView::paper());

    p.setPen(QPen(rgb(0.45, 0.6, 0.85, 0.22), 1));
    for (double y : ruledLines()) p.drawLine(QPointF(20, y), QPointF(width() - 20, y));

    // The strip of tape, its upper part cut off at the sheet's top edge.
    p.setClipPath(sheet);
    p.fillRect(QRectF(width() / 2.0 - 46, -8, 92, 22), rgb(0.96, 0.89, 0.7, 0.9));
}

bool PaperView::isSendKey(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Further modifiers do no harm: Ctrl + Shift + Return sends too.
    return enter && (event->modifiers() & Qt::ControlModifier);
}

// Serves keys that reach the sheet itself; those typed in the text edit pass through eventFilter
// first.
void PaperView::keyPressEvent(QKeyEvent* event) {
    if (isSendKey(event)) {
        submit();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (onCancel) onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PaperView::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the key before the text edit does, and answering true keeps it from there,
    // so Ctrl + Return adds no line break to the letter. A plain Return passes on and starts a new
    // line.
    if (watched == textView_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isSendKey(key)) {
            submit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (onCancel) onCancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaperView::mousePressEvent(QMouseEvent* event) {
    // Dragging the sheet outside the writing area and the controls moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // From here the window system follows the pointer. The handle is null until the native
        // window exists, hence the test.
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PaperView::submit() {
    // Trimmed before the test, so a sheet holding only spaces and no stroke counts as empty and
    // shakes.
    const QString text = textView_->toPlainText().trimmed();
    if (!text.isEmpty() || !ink_->strokes().isEmpty()) {
        // The canvas is the size of the ink layer, not of the sheet: 392 by 282 on a 440 pt sheet.
        if (onSend) onSend(text, ink_->strokes(), QSizeF(ink_->size()));
        return;
    }
    shake();
}

void PaperView::popIn() {
    // Two legs of 0.125 s each: up to slightly over full size, then back to it.
    motion_->play({0.85, 1.02, 1.0}, {}, 0.25);
}

void PaperView::shake() {
    // Six values make five legs of 0.06 s, starting and ending at rest.
    motion_->play({}, {0, -8, 8, -5, 5, 0}, 0.3);
}

bool PaperView::shaking() const {
    // Also true during the pop-in, which runs on the same Motion.
    return motion_->running();
}
