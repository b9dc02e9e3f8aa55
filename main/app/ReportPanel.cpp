/*
 * Builds the report window and wires it to a ReportController that is its child. The options and
 * the description field push their values into the controller; its changed signal comes back to
 * redraw the send button and the result line, and finished closes the window. One window is
 * tracked at a time, in Services, and show() closes the earlier one first. The object names
 * "detail" and "reason" with a number are also how RelaunchParts finds the controls to fill them
 * again, so they must change together.
 */
#include "app/ReportPanel.h"

#include "app/ReportController.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct Open {
    QPointer<PanelKit::Window> window;
};

QPointer<PanelKit::Window>& open() {
    return Services::get<Open>().window;
}

// A description field that grows from two to four lines with its text.
class DetailField : public QPlainTextEdit {
  public:
    std::function<void()> onSubmit;

    explicit DetailField(bool dark) {
        setPlaceholderText(T("Açıklama (isteğe bağlı)"));
        setTabChangesFocus(true);
        PanelKit::styleField(this, dark);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        // textChanged has not fired yet for an empty field, so the first height is set by hand.
        fit();
    }

  protected:
    // Return sends, as the default button does; Shift+Return breaks the line.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Without onSubmit, Return falls through to the base class and breaks the line like any
        // other key.
        if (enter && !(event->modifiers() & Qt::ShiftModifier) && onSubmit) {
            onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

  private:
    void fit() {
        const double line = fontMetrics().lineSpacing();
        int lines = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            // Counts lines as wrapped on screen, not paragraphs. A block that has not been laid
            // out yet reports no lines and is taken as one.
            lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
        }
        // With a line spacing of 15.5, one line still gets the height of two, 31 + 16 = 47, and
        // six lines get that of four, 62 + 16 = 78; beyond that the scroll bar takes over.
        lines = std::clamp(lines, 2, 4);
        setFixedHeight(int(std::ceil(lines * line)) + 16);
    }
};

}  // namespace

QStringList ReportPanel::reasons() {
    return {T("Rahatsız edici içerik"), T("Uygunsuz fotoğraf"), T("Taciz ya da tehdit"),
            T("Diğer")};
}

QString ReportPanel::shownExcerpt(const QString& excerpt) {
    // Counted in what a reader sees as characters, so an emoji is never cut.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, excerpt);
    int seen = 0;
    while (seen < kExcerptShown && finder.toNextBoundary() != -1) ++seen;
    // Stopping short of the limit means the text ran out, so it is shown whole. Otherwise the
    // finder stands right after the last character allowed, and its position is the length to keep
    // in UTF-16 units.
    const QString shown = seen < kExcerptShown ? excerpt : excerpt.left(finder.position());
    return QString::fromUtf8("“") + shown + QString::fromUtf8("”");
}

QWidget* ReportPanel::current() {
    return open().data();
}

void ReportPanel::close() {
    if (auto* window = open().data()) {
        // Cleared before the window closes, so current() already answers none while the closing
        // runs.
        open().clear();
        window->close();
    }
}

void ReportPanel::show(const QString& kind, const std::optional<QString>& excerpt,
                       CoupleCloud* cloud) {
    close();
    auto* window = new PanelKit::Window(T("Şikâyet et"));
    // The window is the controller's parent, so the two go together. A given cloud replaces the
    // shared client.
    auto* controller = cloud ? new ReportController(*cloud, kind, excerpt, window)
                             : new ReportController(kind, excerpt, window);
    const bool dark = window->dark();
    QPointer<PanelKit::Window> weak(window);
    window->onClose = [weak] {
        // Clears the entry only if it still points to this window. Should an earlier window's
        // callback run after a new one was stored, the new one stays tracked.
        if (open() == weak) open().clear();
    };

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The window follows the layout's size hint, so it resizes by itself when the description
    // gains a line or the result line appears.
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(PanelKit::label(T("Şikâyet et"), 18, QFont::Bold, Palette::ink(), dark));
    QLabel* note = PanelKit::label(T("Şikâyetini sadece biz görürüz, karşı tarafa bildirilmez."),
                                   12, QFont::Normal, Palette::muted(), dark);
    PanelKit::fitWrapped(note, 360);
    column->addWidget(note);
    if (excerpt && !excerpt->isEmpty()) {
        QLabel* quoted =
            PanelKit::label(shownExcerpt(*excerpt), 12, QFont::Normal, Palette::muted(), dark);
        quoted->setFont(PanelKit::font(12, QFont::Normal, true));
        PanelKit::fitWrapped(quoted, 360);
        quoted->setObjectName("excerpt");
        column->addWidget(quoted);
    }

    auto* picker = new QHBoxLayout;
    picker->setSpacing(12);
    picker->addWidget(PanelKit::label(T("Sebep"), 13, QFont::Normal, Palette::ink(), dark), 0,
                      Qt::AlignTop);
    auto* options = new QVBoxLayout;
    options->setSpacing(4);
    auto* group = new QButtonGroup(window);
    const QStringList all = reasons();
    for (int i = 0; i < all.size(); ++i) {
        auto* option = new QRadioButton(all[i]);
        option->setFont(PanelKit::font(13));
        option->setObjectName(QString("reason%1").arg(i));
        // The controller's index decides which option starts checked, so the buttons and the
        // report agree before the first click.
        option->setChecked(i == controller->reason());
        group->addButton(option, i);
        options->addWidget(option);
    }
    QObject::connect(group, &QButtonGroup::idClicked, controller, &ReportController::setReason);
    picker->addLayout(options);
    picker->addStretch(1);
    column->addLayout(picker);

    auto* detail = new DetailField(dark);
    detail->setObjectName("detail");
    detail->setFixedWidth(360);
    QObject::connect(detail, &QPlainTextEdit::textChanged, controller,
                     [controller, detail] { controller->setDetail(detail->toPlainText()); });
    column->addWidget(detail);

    QLabel* result = PanelKit::label(QString(), 12, QFont::DemiBold, Palette::accent(), dark);
    result->setObjectName("result");
    result->hide();
    column->addWidget(result);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* block = new PanelKit::TextButton(T("Engelle ve ayrıl"), 12, Palette::muted());
    block->setObjectName("block");
    auto* cancel = new PanelKit::CapsuleButton(T("Vazgeç"));
    cancel->setObjectName("cancel");
    auto* send = new PanelKit::CapsuleButton(T("Gönder"), true);
    send->setObjectName("send");
    buttons->addWidget(block);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);

    QObject::connect(cancel, &QAbstractButton::clicked, window, [weak] {
        if (weak) weak->close();
    });
    QObject::connect(block, &QAbstractButton::clicked, window, [weak, controller] {
        // The controller is the window's child, so it is watched across the close, and the
        // blocking starts only if it is still there.
        QPointer<ReportController> still(controller);
        if (weak) weak->close();
        if (still) still->blockAndLeave();
    });
    QObject::connect(controller, &ReportController::changed, window, [controller, send, result] {
        send->setEnabled(!controller->sending());
        send->setTitle(controller->sending() ? T("Gönderiliyor…") : T("Gönder"));
        const QString text = controller->resultText();
        result->setVisible(!text.isEmpty());
        // An empty result only hides the label. A new text has to be fitted again, as its wrapped
        // height differs from that of the last one.
        if (text.isEmpty()) return;
        result->setText(text);
        PanelKit::fitWrapped(result, 360);
        result->show();
    });
    QObject::connect(controller, &ReportController::finished, window, [weak] {
        if (weak) weak->close();
    });
    // The send button, Return in the description and Return in the window all share this one call,
    // so the controller's guards against a second press or too long a text hold for each.
    auto submit = [controller] { controller->submit(); };
    QObject::connect(send, &QAbstractButton::clicked, window, submit);
    detail->onSubmit = submit;
    window->onReturn = submit;

    open() = window;
    window->adjustSize();
    window->centre();
    window->bringForward();
}

Services::Maker ReportPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}
