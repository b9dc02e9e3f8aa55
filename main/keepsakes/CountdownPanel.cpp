/*
 * Builds the editor window and keeps track of the open one. The editor works on its own date,
 * taken from the store or set a week ahead, and the calendar changes only that; the store hears of
 * it when a button is clicked, which then closes the window. A show() while the window is open
 * only brings it forward, so a day or title not yet saved stays as it is.
 */
#include "keepsakes/CountdownPanel.h"

#include "keepsakes/CountdownStore.h"
#include "keepsakes/KeepsakeLook.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/AppIcons.h"
#include "stage/PanelKit.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

using namespace KeepsakeLook;

namespace {

struct Open {
    // Becomes null by itself when the window is destroyed, so show() never raises a window that is
    // gone.
    QPointer<PanelKit::Window> window;
};

QPointer<PanelKit::Window>& open() {
    return Services::get<Open>().window;
}

// The editor's content: the day, an optional title, save and remove. Only
// "Kaydet" and "Geri sayımı kaldır" change the store.
QWidget* editor(PanelKit::Window* window) {
    CountdownStore& store = CountdownStore::shared();
    // A reference into the store, read only while the editor is being built. The handlers below do
    // not capture it, as the store's value may change while the window is open.
    const auto& stored = store.countdown();
    // Without a countdown: a week from now, at this time of day.
    auto date = std::make_shared<QDateTime>(stored ? stored->date
                                                   : RunLoop::now().toLocalTime().addDays(7));

    auto* content = new QWidget(window);
    content->setFixedWidth(340);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* heading =
        new Text(T("Ne zaman görüşüyorsunuz?"), 18, QFont::Bold, Palette::ink(), content);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    auto* calendar = new QCalendarWidget(content);
    calendar->setObjectName("calendar");
    calendar->setLocale(Lang::locale());
    calendar->setFirstDayOfWeek(Lang::locale().firstDayOfWeek());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Today is the earliest day on offer. At the other end the day on which the limit falls is
    // left out, since not all of its hours need lie within reach.
    calendar->setMinimumDate(RunLoop::now().toLocalTime().date());
    // A later day would not be kept, here or on the partner's computer.
    calendar->setMaximumDate(Json::toDate(Countdown::kFarthestSeconds).date().addDays(-1));
    calendar->setSelectedDate(date->toLocalTime().date());
    calendar->setFont(PanelKit::font(12));
    // Colours are resolved once, for the look the window has while the editor is built.
    const bool dark = window->dark();
    // The table in the window's colours; days before today are dimmed.
    QPalette colours = calendar->palette();
    const QColor ink = Palette::ink().resolve(dark), muted = Palette::muted().resolve(dark);
    colours.setColor(QPalette::Base, Palette::card().resolve(dark));
    colours.setColor(QPalette::AlternateBase, Palette::card().resolve(dark));
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::WindowText, ink);
    QColor faint = muted;
    faint.setAlphaF(0.45f);
    colours.setColor(QPalette::Disabled, QPalette::Text, faint);
    // Days out of range take the window colour.
    colours.setColor(QPalette::Window, Palette::card().resolve(dark));
    colours.setColor(QPalette::Highlight, Palette::accent().resolve(dark));
    colours.setColor(QPalette::HighlightedText, Qt::white);
    calendar->setPalette(colours);
    QTextCharFormat header;
    header.setForeground(muted);
    header.setBackground(Palette::card().resolve(dark));
    calendar->setHeaderTextFormat(header);
    // Starts from the calendar's own Saturday format, so only the text colour changes; Sunday then
    // gets the same.
    QTextCharFormat weekend = calendar->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(Palette::accent().resolve(dark));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // Days before today cannot be chosen: they look it, on every page shown.
    QTextCharFormat past;
    past.setForeground(faint);
    // Starts a week before the first of the month, because a page also shows the last days of the
    // month before, and stops at today or after 42 days, the calendar's six rows. With today 10
    // May, the May page dims 24 April to 9 May; the July page dims nothing. Today is read anew on
    // each call, so a window left open overnight dims the right days on the next page change.
    const auto dimPast = [calendar, past](int year, int month) {
        const QDate today = RunLoop::now().toLocalTime().date();
        const QDate first(year, month, 1);
        for (QDate d = first.addDays(-7); d < today && d < first.addDays(42); d = d.addDays(1))
            calendar->setDateTextFormat(d, past);
    };
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, content, dimPast);
    // The signal comes only when the page changes, so the first page is dimmed by hand.
    dimPast(calendar->yearShown(), calendar->monthShown());
    // The month arrows in white on the accent bar, like the month, instead of
    // the platform's icons.
    for (const auto& [name, symbol] : {std::pair{"qt_calendar_prevmonth", "chevron.left"},
                                       std::pair{"qt_calendar_nextmonth", "chevron.right"}}) {
        // The buttons are found by the names Qt gives them inside the calendar. If one is not
        // found, the calendar keeps its own arrow and nothing else is affected.
        if (auto* arrow = calendar->findChild<QToolButton*>(name)) {
            QImage image = AppIcons::symbol(symbol, 28, Qt::white);
            // The 28-pixel image counts as 14 points, the icon size set below, and so stays sharp
            // on dense screens.
            image.setDevicePixelRatio(2);
            arrow->setIcon(QIcon(QPixmap::fromImage(image)));
            arrow->setIconSize(QSize(14, 14));
        }
    }
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, content, [calendar, date] {
        // Only the day is replaced and the time of day stays: 18:30 on 3 May becomes 18:30 on 5
        // May. The date is held by a shared pointer because this handler and the save button both
        // use it after editor() has returned.
        const QDateTime local = date->toLocalTime();
        *date = QDateTime(calendar->selectedDate(), local.time());
    });
    column->addWidget(calendar);

    auto* title = new Field(T("Ne için? (isteğe bağlı, ör. Tatil)"), content);
    title->setObjectName("title");
    if (stored) title->setText(stored->title);
    column->addWidget(title);

    auto* save = new Capsule(T("Kaydet"),
                             {.fontSize = 14,
                              .whiteText = true,
                              .fill = &Palette::accent(),
                              .hInset = 14,
                              .height = 38,
                              .radius = 10},
                             content);
    save->setObjectName("save");
    save->setFixedWidth(300);
    // The buttons change the store first, which runs whatever listens to it. The weak pointer lets
    // them check that the window is still there before closing it.
    QPointer<PanelKit::Window> weak(window);
    QObject::connect(save, &QAbstractButton::clicked, content, [date, title, weak] {
        // The title goes in as typed; the store trims and cuts it.
        CountdownStore::shared().set(*date, title->text());
        if (weak) weak->close();
    });
    column->addWidget(save);

    // Offered whenever a countdown is stored, even one whose day has passed. Without one there is
    // nothing to remove.
    if (stored) {
        auto* remove = new Capsule(T("Geri sayımı kaldır"),
                                   {.fontSize = 12,
                                    .weight = QFont::Normal,
                                    .text = &Palette::muted(),
                                    .hInset = 4,
                                    .height = 22},
                                   content);
        remove->setObjectName("remove");
        QObject::connect(remove, &QAbstractButton::clicked, content, [weak] {
            CountdownStore::shared().clear();
            if (weak) weak->close();
        });
        column->addWidget(remove, 0, Qt::AlignHCenter);
    }
    return content;
}

}  // namespace

Services::Maker CountdownPanel::openState() {
    return Services::maker<Open>([] { return new Open; });
}

void CountdownPanel::show() {
    if (PanelKit::Window* window = open().data()) {
        window->bringForward();
        return;
    }
    auto* window = new PanelKit::Window(T("Buluşma"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the size its content asks for, so it cannot be resized and its height
    // fits with or without the remove button.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(editor(window));
    // Without this, a closed window that still exists would be brought forward by the next show(),
    // with its old entries, instead of a new editor being built from the store.
    window->onClose = [] { open().clear(); };
    open() = window;
    window->adjustSize();
    window->centre();
    window->bringForward();
}

void CountdownPanel::close() {
    if (PanelKit::Window* window = open().data()) window->close();
    // Empties the pointer here as well, so current() gives none as soon as close() returns.
    open().clear();
}

QWidget* CountdownPanel::current() {
    return open().data();
}
