/*
 * Builds the home window's fixed frame once, then keeps it in step with HomeModel. Clicks on the
 * sidebar or the name button write the wanted page to the model, and the quiet switch calls an
 * action; none of them touches a widget directly. When the model or GameStore reports a change,
 * refreshLater_ asks for refresh(), which pushes name, avatar, quiet state and badges into the
 * widgets and swaps the page if the model's page differs from shownPage_. The small painted
 * classes at the top look colours up as they paint, so a repaint is enough to give them a new
 * theme.
 */
#include "home/HomeView.h"

#include "games/GameStore.h"
#include "games/Side.h"
#include "home/Avatar.h"
#include "home/HomeContent.h"
#include "home/HomeKit.h"
#include "home/InboxPage.h"
#include "home/PageTitle.h"
#include "home/PageView.h"
#include "home/PressStyle.h"
#include "home/SendPage.h"
#include "home/SettingsPage.h"
#include "home/SidebarItem.h"
#include "home/TogetherPage.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelBackground.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

bool darkOf(const QWidget* w) {
    return PanelThemes::appearanceOf(w) == PanelAppearance::dark;
}

// A band filled with one palette colour.
class Band : public QWidget {
  public:
    // Keeps a reference to the colour, not a copy, so the colour must outlive the band.
    Band(const DynamicColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color_.on(this));
    }

  private:
    const DynamicColor& color_;
};

// The header's button: the avatar, the partner's name and a small heart.
class NameButton : public PressStyle {
  public:
    explicit NameButton(QWidget* parent) : PressStyle(false, parent) {
        setToolTip(T("Adını ve ayarları değiştir"));
    }
    // The name decides sizeHint(), so the layout has to be told about a new name as well as the
    // painter.
    void set(const QString& name, const QImage& avatar) {
        name_ = name;
        avatar_ = avatar;
        setAccessibleName(name);
        updateGeometry();
        update();
    }
    // Adds up avatar 44, gap 10, name, gap 5, heart 10 and 4 at the end, then 4 more in the
    // result. A name 80 wide gives 153 + 4 = 157; one 300 wide counts as 220 and gives 297.
    QSize sizeHint() const override {
        const double w =
            44 + 10 +
            std::min(220.0, HomeKit::textWidth(name_, PanelKit::font(15, QFont::DemiBold))) + 5 +
            10 + 4;
        return {int(std::ceil(w)) + 4, 52};
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        Avatar::paint(p, QRectF(2, (rect.height() - 44) / 2, 44, 44), avatar_, d);
        const QFont f = PanelKit::font(15, QFont::DemiBold);
        const double left = 2 + 44 + 10;
        // Takes what is left after the 5 + 10 for the heart and 4 at the end, so a long name is
        // cut and the heart stays inside. At a width of 297 that is 297 - 56 - 15 - 4 = 222, and
        // the heart spans 283 to 293.
        const double nameW = std::min(rect.width() - left - 15 - 4, HomeKit::textWidth(name_, f));
        HomeKit::drawText(p, QRectF(left, rect.center().y() - 10, nameW + 1, 20), name_, f,
                          Palette::ink().resolve(d), 1);
        const QColor accent = Palette::accent().resolve(d);
        AppIcons::paint(p, QRectF(left + nameW + 5, rect.center().y() - 5, 10, 10), "heart.fill",
                        accent, accent);
    }

  private:
    QString name_;
    QImage avatar_;
};

// The sidebar's quiet switch.
class QuietSwitch : public PressStyle {
  public:
    explicit QuietSwitch(QWidget* parent) : PressStyle(false, parent) { setFixedHeight(34); }
    // The accessible name changes with the state because text() tells what a click will do, not
    // what the state is now.
    void set(bool snoozed) {
        snoozed_ = snoozed;
        setAccessibleName(text());
        update();
    }
    QString text() const { return snoozed_ ? T("Sessizliği kapat") : T("Sessize al"); }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::card().resolve(d));
            p.drawRoundedRect(rect, 10, 10);
        }
        const QColor muted = Palette::muted().resolve(d);
        const QRectF icon(12, (rect.height() - 24) / 2, 24, 24);
        AppIcons::paint(p, icon, snoozed_ ? "state_quiet" : "nav_mute",
                        Palette::accent().resolve(d), muted);
        // The text starts 10 after the icon and ends 6 before the edge. In the sidebar the switch
        // is 176 - 24 = 152 wide, which leaves the text 100, from 46 to 146.
        HomeKit::drawFitting(
            p, QRectF(icon.right() + 10, 0, rect.width() - icon.right() - 16, rect.height()),
            text(), 13, QFont::Normal, 11, muted);
    }

  private:
    bool snoozed_ = false;
};

// The content area's left edge: a shadow fading into the page.
class EdgeShade : public QWidget {
  public:
    explicit EdgeShade(QWidget* parent) : QWidget(parent) {
        // The shade lies on top of the page's left edge; without this it would swallow clicks
        // meant for the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, Palette::shadow().on(this));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(rect(), g);
    }
};

}  // namespace

// Makes every widget before the first refresh(), which uses them without checks. At the minimum
// size the header and its line take 77 of the height and the sidebar and its line take 177 of the
// width, leaving 543 x 543 for the page.
HomeView::HomeView(HomeModel& model, HomeActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    setObjectName("homeView");
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    header_ = new Band(Palette::header(), this);
    header_->setFixedHeight(kHeaderHeight);
    auto* head = new QHBoxLayout(header_);
    head->setContentsMargins(22, 0, 22, 0);
    head->setSpacing(12);
    head->addWidget(new AppIcon("app_logo", 40));
    auto* brand = new QVBoxLayout;
    brand->setSpacing(1);
    brand->addStretch(1);
    const bool d = PanelThemes::isDark(model_.theme());
    brand->addWidget(HomeKit::label("Zinvo", 22, QFont::Bold, Palette::ink().resolve(d)));
    brand->addWidget(HomeKit::label(T("Mesajlaşma değil, yanında olma."), 12, QFont::Normal,
                                    Palette::muted().resolve(d)));
    brand->addStretch(1);
    head->addLayout(brand);
    head->addStretch(1);
    auto* name = new NameButton(header_);
    nameButton_ = name;
    head->addWidget(name);
    connect(name, &QAbstractButton::clicked, this, [this] { model_.setPage(HomePage::settings); });
    root->addWidget(header_);
    root->addWidget(new Band(Palette::line(), this));
    // Index 1 is the line just added below the header; putting anything before it in the root
    // layout would give the wrong widget this height.
    root->itemAt(1)->widget()->setFixedHeight(1);

    // Sidebar and content.
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    sidebar_ = new Band(Palette::sidebar(), this);
    sidebar_->setFixedWidth(kSidebarWidth);
    auto* side = new QVBoxLayout(sidebar_);
    side->setContentsMargins(12, 12, 12, 12);
    side->setSpacing(4);
    for (HomePage page : HomePages::all()) {
        auto* item = new SidebarItem(page, sidebar_);
        // The page is captured by value, since the loop variable is gone by the time of a click.
        connect(item, &QAbstractButton::clicked, this, [this, page] { model_.setPage(page); });
        items_.append(item);
        side->addWidget(item);
    }
    side->addStretch(1);
    auto* quiet = new QuietSwitch(sidebar_);
    quiet_ = quiet;
    connect(quiet, &QAbstractButton::clicked, this, [this] {
        // The action may be unset; the click then does nothing.
        if (actions_.toggleQuiet) actions_.toggleQuiet();
    });
    side->addWidget(quiet);
    body->addWidget(sidebar_);
    auto* vline = new Band(Palette::line(), this);
    vline->setFixedWidth(1);
    body->addWidget(vline);
    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(content_, 1);
    root->addLayout(body, 1);
    // A child of content_ but not in its layout, because it has to overlap the page. Its size
    // therefore comes from eventFilter().
    edge_ = new EdgeShade(content_);
    content_->installEventFilter(this);

    connect(&model_, &HomeModel::changed, this, [this] { refreshLater_.request(); });
    connect(&model_, &HomeModel::themeChanged, this, [this] {
        PanelThemes::apply();
        update();
    });
    // Games waiting for this side feed a badge, so the game store needs its own connection beside
    // the model's.
    connect(&GameStore::shared(), &GameStore::changed, this, [this] { refreshLater_.request(); });
    // Called directly, so the window has its page and badges as soon as it is constructed.
    refresh();
}

SidebarItem* HomeView::sidebarItem(HomePage page) const {
    for (SidebarItem* item : items_) {
        if (item->page() == page) return item;
    }
    return nullptr;
}

// Returns a page without a parent; refresh() adopts it. A new HomePage value needs a case here,
// because refresh() uses the result straight away.
PageView* HomeView::makePage(HomePage page) {
    switch (page) {
        case HomePage::home:
            return new HomeContent(model_, actions_);
        case HomePage::send:
            return new SendPage(model_, actions_);
        case HomePage::inbox:
            return new InboxPage(model_, actions_);
        case HomePage::together:
            return new TogetherPage(model_, actions_);
        case HomePage::settings:
            return new SettingsPage(model_, actions_, confirmLeave_);
    }
    return nullptr;
}

// Header, quiet switch and badges are set on every call, but the page is replaced only when the
// model names another one; an unchanged page is left alone. The two casts hold because the
// constructor stores exactly these types in the base class pointers.
void HomeView::refresh() {
    static_cast<NameButton*>(nameButton_)->set(model_.partnerName(), model_.avatar());
    static_cast<QuietSwitch*>(quiet_)->set(model_.quietLabel().has_value());
    const int games = int(GameStore::shared().needsYou(Side::me).size());
    for (SidebarItem* item : items_) {
        const HomePage page = item->page();
        // With 3 unseen letters and 2 waiting games, the inbox row gets 3, the together row 2 and
        // the others 0.
        const int badge = page == HomePage::inbox      ? model_.unseen()
                          : page == HomePage::together ? games
                                                       : 0;
        item->setState(page == model_.page(), badge);
    }

    // shownPage_ starts empty, so the first call builds a page whatever the model says. It is set
    // before the page is made, so a refresh() set off from inside this block does not build a
    // second one.
    if (shownPage_ != model_.page()) {
        shownPage_ = model_.page();
        if (page_) {
            // Deletion waits for the event loop, since the page's own code may still be running
            // further up the stack. Hiding it now takes it out of sight and out of the layout's
            // space until then.
            page_->hide();
            page_->deleteLater();
        }
        page_ = makePage(model_.page());
        // Changing the parent hides a widget, which is why show() follows. The page is filled
        // before that, so it never appears empty.
        page_->setParent(content_);
        content_->layout()->addWidget(page_);
        page_->refresh();
        page_->show();
        // A new child is stacked above its older siblings and would cover the shade.
        edge_->raise();
        // Runs only as the inbox is opened. The badges above were read before this, so the inbox
        // badge changes with a later refresh().
        if (model_.page() == HomePage::inbox) model_.markSeen();
    }
    // Labels built with the old theme's colours.
    for (QLabel* l : header_->findChildren<QLabel*>()) {
        QPalette pal = l->palette();
        const bool d = PanelThemes::isDark(model_.theme());
        // A palette holds plain colours that do not follow the theme, so they are set again here.
        // The brand label is told apart by its text: if that changes in the constructor, it must
        // change here too, or the label turns muted. Other labels placed in the header, at any
        // depth, get the muted colour as well.
        pal.setColor(QPalette::WindowText, l->text() == "Zinvo" ? Palette::ink().resolve(d)
                                                                : Palette::muted().resolve(d));
        l->setPalette(pal);
    }
    update();
}

// Covers the whole window, but the bands paint over their own areas; it shows behind the page,
// since content_ has no fill of its own.
void HomeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelBackground::paint(p, QRectF(rect()), darkOf(this));
}

bool HomeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize)
        edge_->setGeometry(0, 0, 8, content_->height());
    // The resize is only watched, not consumed, so content_ still receives it and lays out its
    // page.
    return QWidget::eventFilter(watched, event);
}
