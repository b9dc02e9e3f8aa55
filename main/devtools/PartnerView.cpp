/*
 * Lays out a panel for acting as the partner and swaps its lower part as tabs are chosen. A click
 * on a capsule in the bar calls setTab, which restyles the bar, discards the current page and
 * builds a new one of the matching kind. Signals from Outbox and GameStore take a shorter path:
 * they reach refreshLabels, which rewrites the titles with fresh counts and leaves the page alone.
 * Buttons, icons, titles and tabs are tied together only by position, in the order of allTabs().
 */
#include "devtools/PartnerView.h"

#include "devtools/PartnerInboxTab.h"
#include "devtools/PartnerSendTab.h"
#include "games/GameStore.h"
#include "games/GamesHub.h"
#include "keepsakes/GoalsScreen.h"
#include "keepsakes/KeepsakeLook.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/Palette.h"
#include "stage/Sprites.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using KeepsakeLook::Capsule;
using KeepsakeLook::Text;

// The picture in a circle with a white ring.
class Headshot : public QWidget {
  public:
    explicit Headshot(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

  protected:
    // The circle is inset by 1 because the ring's pen is 2 wide and centred on the edge: a 42-wide
    // circle with its ring just fills the 44-wide widget. restore() drops the clip before the ring
    // is drawn, or the ring's outer half would be cut off.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addEllipse(circle);
        const QImage image = PartnerView::headshot();
        if (!image.isNull()) {
            p.save();
            p.setClipPath(clip);
            p.drawImage(circle, image);
            p.restore();
        }
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
};

// The capsule the tab buttons sit on.
class TabBar : public QWidget {
  public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, the 1-wide outline covers whole pixels and stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::line().on(this), 1));
        p.setBrush(Palette::card().on(this));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

class Rule : public QWidget {
  public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::line().on(this));
    }
};

// A new tab needs its place here, an icon in the constructor and a title in refreshLabels at the
// same position, and a case in setTab.
const QList<PartnerTab>& allTabs() {
    static const QList<PartnerTab> tabs{PartnerTab::send, PartnerTab::inbox, PartnerTab::games,
                                        PartnerTab::goals};
    return tabs;
}

// Leaves the symbol unset, so each caller has to fill it in. A null fill goes with an unselected
// tab.
Capsule::Style tabStyle(bool selected) {
    Capsule::Style s;
    s.fontSize = 12;
    s.weight = selected ? QFont::DemiBold : QFont::Normal;
    s.text = &Palette::ink();
    s.whiteText = selected;
    s.fill = selected ? &Palette::accent() : nullptr;
    s.hInset = 10;
    s.height = 28;
    s.symbolSize = 18;
    s.spacing = 5;
    return s;
}

}  // namespace

// Returns a reference, so assigning to it decides where the next panel opens; a panel reads it
// once, in its constructor.
PartnerTab& PartnerView::startTab() {
    return Services::get<StartTab>().tab;
}

// A 400 by 300 picture gives s = 300 and a cut from x = 50; a 300 by 400 one keeps its top 300
// rows.
QImage PartnerView::topSquare(const QImage& image) {
    const int s = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - s) / 2, 0, s, s);
    return square.isNull() ? image : square;
}

QImage PartnerView::headshot() {
    return topSquare(Sprites::image(Pose::peek));
}

QString PartnerView::inboxLabel(int waiting) {
    return waiting < 1 ? T("Senden gelenler") : T("Senden gelenler (%@)", QString::number(waiting));
}

QString PartnerView::gamesLabel(int waiting) {
    const QString title = T("Oyunlar");
    return waiting < 1 ? title : title + " (" + QString::number(waiting) + ")";
}

PartnerView::PartnerView(PartnerActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), tab_(startTab()) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* header = new QWidget(this);
    {
        auto* r = new QHBoxLayout(header);
        r->setContentsMargins(16, 16, 16, 16);
        r->setSpacing(12);
        r->addWidget(new Headshot(header), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new Text(T("%@ yerine", GameStore::partnerName()), 17, QFont::Bold,
                                  Palette::ink(), header));
        texts->addWidget(new Text(T("Burada yaptıkların sana ondan gelmiş gibi düşer. Gerçekte "
                                    "bu onun bilgisayarında ya da telefonunda olur."),
                                  12, QFont::Normal, Palette::muted(), header));
        r->addLayout(texts, 1);
    }
    column_->addWidget(header);

    auto* bar = new TabBar(this);
    {
        auto* r = new QHBoxLayout(bar);
        r->setContentsMargins(4, 4, 4, 4);
        r->setSpacing(6);
        const QStringList icons{"nav_send", "nav_inbox", "game_xox", "nav_goals"};
        for (int i = 0; i < allTabs().size(); ++i) {
            Capsule::Style style = tabStyle(false);
            style.symbol = icons[i];
            auto* button = new Capsule(QString(), style, bar);
            connect(button, &QAbstractButton::clicked, this,
                    [this, tab = allTabs()[i]] { setTab(tab); });
            tabs_ << button;
            r->addWidget(button);
        }
    }
    column_->addWidget(bar, 0, Qt::AlignHCenter);
    column_->addSpacing(12);
    column_->addWidget(new Rule(this));

    connect(&Outbox::shared(), &Outbox::itemsChanged, this, &PartnerView::refreshLabels);
    connect(&GameStore::shared(), &GameStore::changed, this, &PartnerView::refreshLabels);
    // The buttons were made with empty titles and get their first ones here. setTab then runs in
    // full, although tab_ already holds this tab, because content_ is still null.
    refreshLabels();
    setTab(tab_);
}

// indexOf gives -1 for a tab that is not in the list, and value() turns that into null.
QAbstractButton* PartnerView::tabButton(PartnerTab tab) const {
    return tabs_.value(int(allTabs().indexOf(tab)));
}

void PartnerView::refreshLabels() {
    const QStringList labels{T("Gönder"), inboxLabel(Outbox::shared().waiting()),
                             gamesLabel(int(GameStore::shared().needsYou(Side::partner).size())),
                             T("Hedefler")};
    // The cast holds because the constructor puts nothing but Capsules into tabs_.
    for (int i = 0; i < tabs_.size(); ++i) static_cast<Capsule*>(tabs_[i])->setTitle(labels[i]);
}

void PartnerView::restyleTabs() {
    for (int i = 0; i < tabs_.size(); ++i) {
        auto* capsule = static_cast<Capsule*>(tabs_[i]);
        Capsule::Style style = tabStyle(allTabs()[i] == tab_);
        // tabStyle sets no symbol, so the one given at construction is carried over; otherwise the
        // icon would be lost at the first restyle.
        style.symbol = capsule->style().symbol;
        capsule->setStyle(style);
    }
}

void PartnerView::setTab(PartnerTab tab) {
    if (tab == tab_ && content_) return;
    tab_ = tab;
    restyleTabs();
    if (content_) {
        // Hiding takes the old page out of view and out of the layout's reckoning at once. Its
        // deletion waits for the event loop, so a call that began inside that page does not
        // destroy it while its code is still running.
        content_->hide();
        content_->deleteLater();
    }
    // Every tab starts afresh when it is shown again.
    switch (tab) {
        case PartnerTab::send:
            content_ = new PartnerSendTab(actions_, this);
            break;
        case PartnerTab::inbox:
            content_ = new PartnerInboxTab(actions_, Outbox::shared(), this);
            break;
        case PartnerTab::games:
            content_ = new GamesHub(Side::partner, std::nullopt, nullptr, nullptr,
                                    GameStore::shared(), this);
            break;
        case PartnerTab::goals: {
            auto* body = new QWidget;
            body->setAttribute(Qt::WA_TranslucentBackground);
            auto* padded = new QVBoxLayout(body);
            padded->setContentsMargins(16, 16, 16, 16);
            padded->addWidget(new GoalsScreen(Side::partner, body));
            // Keeps the goals at the top when the page is taller than they are.
            padded->addStretch();
            content_ = KeepsakeLook::scroller(body, this);
            break;
        }
    }
    // The stretch of 1 gives the page the height that the header and the bar leave over.
    column_->addWidget(content_, 1);
}
