/*
 * Builds the note panel and keeps its window, field and callback together in one shared record.
 * show() empties the record of an older panel, builds the new one and stores it. Return and the
 * button both lead to submit(), which works from that record, and closing the panel clears it.
 */
#include "moments/QuickNotePanel.h"

#include "moments/PanelFrame.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 340;
constexpr int kPadding = 16;
constexpr int kRowGap = 12;

struct Open {
    QPointer<PanelFrame> panel;
    QPointer<QLineEdit> field;
    QuickNotePanel::OnSend onSend;
};

Open& open() {
    return Services::get<Open>();
}

}  // namespace

Services::Maker QuickNotePanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

void QuickNotePanel::show(const QString& title, const QString& placeholder, const QString& button,
                          OnSend onSend) {
    if (PanelFrame* old = open().panel) {
        // The handler is removed first because the record is reset just below, whether or not a
        // panel was open.
        old->onClose = nullptr;
        old->close();
    }
    open() = Open{};

    // Always light: the note is typed on white.
    auto* panel = new PanelFrame(title, false, false);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowGap);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* field = new QLineEdit(panel);
    field->setPlaceholderText(placeholder);
    field->setFont(PanelKit::font(13));
    // 340 less two margins of 16 leaves 308.
    field->setFixedWidth(kWidth - 2 * kPadding);
    column->addWidget(field);

    auto* row = new QHBoxLayout;
    QLabel* hint =
        PanelKit::label(T("Boş bırakabilirsin"), 11, QFont::Normal, Palette::muted(), false, panel);
    row->addWidget(hint);
    row->addStretch(1);
    auto* send = new PanelButton(button, PanelButton::Style::filled, panel);
    send->setFixedHeight(28);
    row->addWidget(send);
    column->addLayout(row);

    QObject::connect(field, &QLineEdit::returnPressed, panel, [] { submit(); });
    QObject::connect(send, &QAbstractButton::clicked, panel, [] { submit(); });
    // Clears the record only if it still belongs to this panel, so a late close cannot wipe its
    // successor's.
    panel->onClose = [panel] {
        if (open().panel == panel) open() = Open{};
    };
    panel->onEscape = [panel] { panel->close(); };
    // Opens light; a theme chosen while it is open restyles it.
    PanelThemes::followTheme(panel);
    // The hint has its own colour, so it must be resolved again for the new appearance.
    panel->onRestyle = [panel, hint] {
        QPalette p = hint->palette();
        p.setColor(QPalette::WindowText, Palette::muted().resolve(panel->dark()));
        hint->setPalette(p);
    };

    open() = Open{panel, field, std::move(onSend)};
    panel->fitAndCentre();
    panel->bringForward();
    field->setFocus();
}

PanelFrame* QuickNotePanel::current() {
    return open().panel;
}

QLineEdit* QuickNotePanel::field() {
    return open().field;
}

void QuickNotePanel::submit() {
    Open& o = open();
    if (!o.panel || !o.field) return;
    QPointer<PanelFrame> panel = o.panel;
    // Copied: the callback may open another panel in this one's place.
    const OnSend onSend = o.onSend;
    // Without a callback the text counts as taken. The panel is held weakly and tested afterwards
    // because the callback may have closed it, and `o` may by then describe another panel.
    const bool taken = !onSend || onSend(o.field->text());
    if (taken && panel) panel->close();
}
