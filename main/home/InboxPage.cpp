/*
 * Builds the inbox from a tab bar and the content of the selected tab. A tab change sets tab_ and
 * calls refresh(); signature() sums up what the page's frame depends on, and build() makes the bar
 * and content anew. The fresh tab is made here, while the other two come from the factories in
 * HostedViews. Letters take a shorter path: the model's change signal goes straight to the
 * LazyColumn, which reads the model through the callbacks given to it, so new letters do not need
 * a rebuild.
 */
#include "home/InboxPage.h"

#include "home/EmptyNote.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HostedViews.h"
#include "home/LetterRow.h"
#include "home/PageTitle.h"
#include "home/PressStyle.h"
#include "home/TileButton.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/LazyColumn.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One tab of the bar: an icon and a title that never wraps; an accent
// capsule while selected.
class TabButton : public PressStyle {
  public:
    // The selection is fixed for the button's life; a tab change builds new buttons. Title and
    // selection must be set before sizeHint() is called here, since both decide the width.
    TabButton(QString icon, QString title, bool selected, QWidget* parent = nullptr)
        : PressStyle(false, parent),
          icon_(std::move(icon)),
          title_(std::move(title)),
          selected_(selected) {
        setAccessibleName(title_);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        const QFont f = PanelKit::font(12, selected_ ? QFont::DemiBold : QFont::Normal);
        // Left margin 10, icon 18, gap 5, title, right margin 10, and 1 to spare: a title 60 wide
        // gives 104. The selected tab is measured in its heavier font, or its title would be cut.
        return {int(std::ceil(10 + 18 + 5 + HomeKit::textWidth(title_, f) + 10)) + 1, 28};
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent().resolve(d));
            p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        }
        const QColor text = selected_ ? QColor(Qt::white) : Palette::ink().resolve(d);
        const QColor iconColor = selected_ ? QColor(Qt::white) : Palette::accent().resolve(d);
        AppIcons::paint(p, QRectF(10, (rect.height() - 18) / 2, 18, 18), icon_, iconColor,
                        iconColor);
        p.setFont(PanelKit::font(12, selected_ ? QFont::DemiBold : QFont::Normal));
        p.setPen(text);
        // The title starts at 33, which is the 10 + 18 + 5 counted in sizeHint(); the two must
        // change together.
        p.drawText(QRectF(33, 0, rect.width() - 33, rect.height()), Qt::AlignVCenter, title_);
    }

  private:
    QString icon_;
    QString title_;
    bool selected_;
};

// The capsule behind the tab buttons.
class TabBar : public QWidget {
  public:
    explicit TabBar(QWidget* parent = nullptr) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(6);
    }
    void add(QWidget* tab) { static_cast<QHBoxLayout*>(layout())->addWidget(tab); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool d = PanelThemes::appearanceOf(this) == PanelAppearance::dark;
        // Moved in by half a pixel so that the 1 pixel outline lies fully inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Palette::card().resolve(d));
        p.setPen(QPen(Palette::line().resolve(d), 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

// The result has no parent; build() hands it to the page's layout, which adopts it.
QWidget* placeholder(const QString& emoji, const QString& text) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new EmptyNote(emoji, text));
    column->addStretch(1);
    return holder;
}

}  // namespace

InboxPage::InboxPage(HomeModel& model, HomeActions actions, QWidget* parent)
    : PageView(model, std::move(actions), false, parent) {
    setObjectName("inboxPage");
}

// Refreshes at once, unlike a click on a tab, so callers see the new tab's content on return. Do
// not call it from a handler of a widget that the rebuild replaces.
void InboxPage::setTab(InboxTab tab) {
    tab_ = tab;
    refresh();
}

// The last part tells only whether there are letters at all: going from 3 to 4 leaves the string
// as it was, but from 0 to 1 changes it, because the empty note must give way to the rows. The
// avatar's key is included because the rows take their avatar when made. The separator keeps
// counts apart, so 1 and 12 do not read like 11 and 2.
QString InboxPage::signature() const {
    // The letter rows follow the letters themselves; the page is built
    // again only when what surrounds them changes.
    return QStringList{QString::number(int(tab_)), QString::number(model_.sealed()),
                       QString::number(model_.pinned()),
                       QString::number(model_.avatar().cacheKey()),
                       model_.incoming().isEmpty() ? "none" : "letters"}
        .join('\x1f');
}

void InboxPage::build(QVBoxLayout* column) {
    const bool d = dark();
    // The old rows belong to the content being replaced. Clearing the pointer here also leaves it
    // null on the tabs that have no letter rows.
    letterRows_ = nullptr;
    column->setSpacing(0);
    auto* header = new QWidget;
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(20, 20, 20, 0);
    head->setSpacing(12);
    head->addWidget(
        new PageTitle(T("Gelenler"), T("Ondan gelenler ve biten notların anı kutusu."), d));
    auto* bar = new TabBar;
    const struct {
        InboxTab tab;
        const char* icon;
        QString title;
    } tabs[] = {{InboxTab::fresh, "nav_inbox", T("Yeni gelenler")},
                {InboxTab::keepsakes, "nav_memories", T("Anı kutusu")},
                {InboxTab::stamps, "state_stamp", T("Pullar")}};
    for (const auto& t : tabs) {
        auto* button = new TabButton(t.icon, t.title, t.tab == tab_);
        const InboxTab which = t.tab;
        connect(button, &QAbstractButton::clicked, this, [this, which] {
            tab_ = which;
            // refresh() may replace the very button that was clicked, so it waits until the click
            // has been handled. With the page as context, the call is dropped if the page goes
            // first.
            QMetaObject::invokeMethod(
                this, [this] { refresh(); }, Qt::QueuedConnection);
        });
        bar->add(button);
    }
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar);
    barRow->addStretch(1);
    head->addLayout(barRow);
    column->addWidget(header);

    QWidget* content = nullptr;
    const HostedViews& hosted = HostedViews::shared();
    switch (tab_) {
        case InboxTab::fresh: {
            // freshList() sets letterRows_, so it must run before the check below; with no letters
            // the pointer stays null and nothing follows the scroll area.
            auto* area = scrollArea(freshList(), d);
            if (letterRows_) letterRows_->follow(area);
            content = area;
            break;
        }
        case InboxTab::keepsakes:
            // The factory is called on each build, so it has to return a new view every time. One
            // registered while the placeholder is up takes effect at the next build.
            content =
                hosted.lettersTab
                    ? hosted.lettersTab()
                    : placeholder("💌", T("Gelen ve biten mektuplar kaybolmaz, burada birikir."));
            break;
        case InboxTab::stamps:
            content = hosted.stampsTab ? hosted.stampsTab() : placeholder("🏅", T("Pullar"));
            break;
    }
    column->addWidget(content, 1);
}

QWidget* InboxPage::freshList() {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 20, 20, 20);
    // A letter row is 5 taller than its card, 4 below and 1 above. With 7 between rows, the cards
    // stand 4 + 7 + 1 = 12 apart.
    column->setSpacing(12 - 5);
    // Each tile keeps its own copy of the action, and an unset action makes the click do nothing.
    auto tile = [&](const char* icon, const QString& title, const QString& subtitle,
                    std::function<void()> action) {
        auto* t = new TileButton(icon, title, subtitle);
        connect(t, &QAbstractButton::clicked, t, [action] {
            if (action) action();
        });
        column->addWidget(t);
    };
    // The sealed and pinned tiles appear only for counts above zero. Both counts are in
    // signature(), so a change brings the page back through here.
    if (model_.sealed() > 0) {
        tile("envelope.badge", TN("%@ mühürlü zarf", model_.sealed(), model_.sealed()),
             TN("Sen meşgulken geldi, açmak için tıkla", model_.sealed()), actions_.openSealed);
    }
    if (model_.pinned() > 0) {
        tile("pin", T("Bekleyen notlarım"),
             TN("%@ not ekranda bekliyor", model_.pinned(), model_.pinned()), actions_.showPins);
    }
    letterRows_ = nullptr;
    if (model_.incoming().isEmpty()) {
        column->addWidget(new EmptyNote("💌", T("Henüz bir şey gelmedi. Geldiğinde burada durur.")));
    } else {
        // The callbacks read the model when asked and hold no list of their own, so rows can come
        // and go while this column lives.
        letterRows_ = new LazyColumn(
            {.count = [this] { return int(model_.incoming().size()); },
             .height = [](int, int) { return LetterRow::kOuterHeight; },
             .make = [this](int row) -> QWidget* {
                 const QList<Reminder>& incoming = model_.incoming();
                 // Covers a list that has become shorter since the row was asked for.
                 if (row >= incoming.size()) return nullptr;
                 auto open = actions_.openLetter;
                 // The click handler holds copies of the action and the letter, so it opens the
                 // letter shown even after the list has shifted.
                 return new LetterRow(incoming[row], model_.avatar(), [open, r = incoming[row]] {
                     if (open) open(r);
                 });
             },
             .current =
                 [this](int row, QWidget* made) {
                     // A row is kept while its letter equals the model's at that position. The
                     // avatar is not compared, since a new one changes signature() instead. The
                     // row must lie within the current list.
                     return static_cast<LetterRow*>(made)->letter() == model_.incoming()[row];
                 }},
            column->spacing());
        // The rows are the context object, so the connection ends when a rebuild deletes them.
        connect(&model_, &HomeModel::changed, letterRows_,
                [rows = letterRows_] { rows->refresh(); });
        column->addWidget(letterRows_);
    }
    auto openBox = actions_.openBox;
    tile("tray.and.arrow.down", T("Paylaşılanlar"), T("Ondan gelen adresler, linkler, fotoğraflar"),
         [openBox] {
             if (openBox) openBox(BoxTab::drawer);
         });
    column->addStretch(1);
    return list;
}
