/*
 * Builds the arrival panel and keeps its state in one Open record held by the program's services.
 * An option button goes through choose(), which stores the minutes and calls refresh() to retint
 * the buttons and rewrite the arrival line; a repeating clock calls the same refresh(). Sending
 * reads the minutes and the note back, passes them to OnMyWay and closes the panel once the
 * outcome reaches the partner, and closing empties the record.
 */
#include "moments/OnMyWayPanel.h"

#include "moments/OnMyWay.h"
#include "moments/PanelFrame.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kWidth = 380;
constexpr int kPadding = 18;
constexpr int kRowGap = 14;
const QColor kOrange(255, 149, 0);
constexpr double kClockSeconds = 10;

// What the open panel shares with the static methods. The widgets are held by QPointer, which
// turns null when Qt deletes them, so they are tested before use; a default-made Open stands for
// no panel.
struct Open {
    QPointer<PanelFrame> panel;
    QPointer<QLineEdit> field;
    QPointer<QLabel> info;
    QList<QPointer<PanelButton>> buttons;
    double minutes = OnMyWayPanel::kDefaultMinutes;
    // Keeps the arrival time on the information line current while it is open.
    std::shared_ptr<Timer> clock;
};

Open& open() {
    return Services::get<Open>();
}

// Buttons and options are paired by index, so the buttons must be stored in the order of
// options(). The comparison is exact: a button's minutes come from that same list, while a value
// outside it, such as 25, leaves them all untinted.
void refresh() {
    Open& o = open();
    const QList<OnMyWayPanel::Option>& all = OnMyWayPanel::options();
    for (int i = 0; i < o.buttons.size(); ++i) {
        if (o.buttons[i]) o.buttons[i]->setTint(all[i].minutes == o.minutes ? kOrange : QColor());
    }
    if (o.info) o.info->setText(OnMyWayPanel::infoLine());
}

}  // namespace

Services::Maker OnMyWayPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

const QList<OnMyWayPanel::Option>& OnMyWayPanel::options() {
    static const QList<Option> list{{"1 dk (test)", 1}, {"10 dk", 10}, {"20 dk", 20},
                                    {"30 dk", 30},      {"45 dk", 45}, {"1 saat", 60}};
    return list;
}

void OnMyWayPanel::show() {
    if (PanelFrame* panel = open().panel) {
        panel->bringForward();
        return;
    }
    open() = Open{};
    const bool dark = PanelThemes::systemIsDark();
    auto* panel = new PanelFrame(T("Çıktım, eve geliyorum"), dark, false);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowGap);
    // Ties the panel to the layout's size hint, so it follows its contents and the user cannot
    // resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    const int inner = kWidth - 2 * kPadding;

    column->addWidget(PanelKit::label(T("Ne zaman evde olursun?"), 15, QFont::DemiBold,
                                      Palette::ink(), dark, panel));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const QList<Option>& all = options();
    QList<QPointer<PanelButton>> buttons;
    for (int i = 0; i < all.size(); ++i) {
        auto* b = new PanelButton(all[i].label, PanelButton::Style::bordered, panel);
        b->setMinimumWidth(10);
        // Three columns with two 8-pixel gaps: inner is 380 - 36 = 344, so a button gets (344 -
        // 16) / 3 = 109 pixels.
        b->setFixedWidth((inner - 16) / 3);
        const double minutes = all[i].minutes;
        QObject::connect(b, &QAbstractButton::clicked, panel, [minutes] { choose(minutes); });
        // Filled row by row: index 4 lands in row 1, column 1.
        grid->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
        buttons << b;
    }
    column->addLayout(grid);

    auto* field = new QLineEdit(panel);
    field->setPlaceholderText(T("Not (isteğe bağlı): markete uğruyorum"));
    field->setFont(PanelKit::font(13));
    field->setFixedWidth(inner);
    column->addWidget(field);

    auto* info = PanelKit::label(QString(), 12, QFont::Normal, Palette::muted(), dark, panel);
    info->setFixedWidth(inner);
    column->addWidget(info);

    auto* row = new QHBoxLayout;
    auto* cancelButton = new PanelButton(T("Vazgeç"), PanelButton::Style::bordered, panel);
    auto* sendButton = new PanelButton(T("Gönder 🏠"), PanelButton::Style::filled, panel);
    row->addWidget(cancelButton);
    row->addStretch(1);
    row->addWidget(sendButton);
    column->addLayout(row);

    QObject::connect(cancelButton, &QAbstractButton::clicked, panel, [] { cancel(); });
    QObject::connect(sendButton, &QAbstractButton::clicked, panel, [] { send(); });
    // Return sends and Escape cancels wherever the keyboard is in the panel.
    QObject::connect(field, &QLineEdit::returnPressed, panel, [] { send(); });
    panel->onReturn = [] { send(); };
    panel->onEscape = [] { cancel(); };
    // The record is emptied only while it still names this panel, so a late close cannot wipe the
    // state of a newer one. Emptying it also lets go of the clock.
    panel->onClose = [panel] {
        if (open().panel == panel) open() = Open{};
    };

    // The record must be filled before refresh() runs, since that finds the widgets through
    // open(). The first refresh() tints the default 30-minute button and gives the empty
    // information line its text before the panel is measured and centred.
    open() = Open{panel, field, info, buttons, kDefaultMinutes, std::make_shared<Timer>()};
    open().clock->start(kClockSeconds, [] { refresh(); });
    refresh();
    panel->fitAndCentre();
    panel->bringForward();
}

PanelFrame* OnMyWayPanel::current() {
    return open().panel;
}

double OnMyWayPanel::minutes() {
    return open().minutes;
}

void OnMyWayPanel::choose(double minutes) {
    open().minutes = minutes;
    refresh();
}

// Without an open panel the note is dropped, as the text lives only in the field.
void OnMyWayPanel::setNote(const QString& note) {
    if (open().field) open().field->setText(note);
}

QString OnMyWayPanel::note() {
    return open().field ? open().field->text() : QString();
}

// Counted from the present moment at each call, in whole seconds: 30 minutes add 1800. This is why
// the line has to be refreshed while the panel stays open.
QString OnMyWayPanel::infoLine() {
    const QDateTime home = RunLoop::now().addSecs(qint64(std::llround(open().minutes * 60)));
    return T("🏠 %@'de evde · konum paylaşılmaz", TimeLabel::clock(home));
}

// Minutes, note and panel are copied out first because closing the panel resets the record they
// come from. The QPointer is tested again after the send, in case the panel went away meanwhile.
void OnMyWayPanel::send() {
    Open& o = open();
    if (!o.panel) return;
    const double minutes = o.minutes;
    const QString text = note();
    QPointer<PanelFrame> panel = o.panel;
    // Refused for want of a pair, the panel stays with its note.
    if (OnMyWay::send(minutes, text).reachesPartner() && panel) panel->close();
}

void OnMyWayPanel::cancel() {
    if (PanelFrame* panel = open().panel) panel->close();
}
