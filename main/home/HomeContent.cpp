/*
 * Builds the home page from the top down: greeting, pairing banner, the three sends, countdown,
 * sealed envelopes, newest letter and the daily question. build() reads the model and
 * PairConnection afresh each time, and signature() sums up the page's changing values as one
 * string. Clicks leave the page in three ways: through the shell's callbacks in HomeActions,
 * straight to MomentKinds for the heart, or by changing the page in the model. The small classes
 * at the top are rows used on this page alone.
 */
#include "home/HomeContent.h"

#include "home/ActionCard.h"
#include "home/DailyQuestionCard.h"
#include "home/EmptyNote.h"
#include "home/HomeKit.h"
#include "home/HomeModel.h"
#include "home/HostedViews.h"
#include "home/LetterRow.h"
#include "home/PairConnection.h"
#include "home/PairingBanner.h"
#include "home/PressStyle.h"
#include "moments/MomentKinds.h"
#include "platform/Lang.h"
#include "stage/AppIcon.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The row of sealed envelopes waiting.
class SealedRow : public PressStyle {
  public:
    // The text is made once from the count, so another count needs a new row; build() makes one
    // each time it runs.
    SealedRow(int count, QWidget* parent = nullptr)
        : PressStyle(false, parent), text_(TN("%@ mühürlü zarf seni bekliyor", count, count)) {
        setAccessibleName(text_);
        setFixedHeight(40);
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accentSoft().resolve(d));
        p.drawRoundedRect(rect, 12, 12);
        const QRectF inner = rect.adjusted(14, 0, -14, 0);
        p.setFont(PanelKit::font(18));
        p.setPen(Palette::ink().resolve(d));
        p.drawText(QRectF(inner.left(), 0, 24, rect.height()), Qt::AlignVCenter, "💌");
        const QFont bold = PanelKit::font(13, QFont::DemiBold);
        const QString open = T("Aç");
        const double openW = HomeKit::textWidth(open, bold);
        p.setFont(bold);
        p.setPen(Palette::accent().resolve(d));
        p.drawText(QRectF(inner.right() - openW - 1, 0, openW + 1, rect.height()), Qt::AlignVCenter,
                   open);
        // The text gets what the emoji and the word at the right leave. In a row 400 wide with
        // that word 16 wide, it runs from 48 to 360.
        const double left = inner.left() + 24 + 10;
        HomeKit::drawText(
            p, QRectF(left, rect.center().y() - 9, inner.right() - openW - 10 - left, 18), text_,
            bold, Palette::ink().resolve(d), 1);
    }

  private:
    QString text_;
};

// "Ondan Gelenler" with a heart and a chevron; leads to the inbox.
class LettersHeader : public PressStyle {
  public:
    explicit LettersHeader(QWidget* parent = nullptr) : PressStyle(false, parent) {
        setAccessibleName(T("Ondan Gelenler"));
        // The same sum as in paintContent(): heart 13, gap 6, title, gap 6, chevron 11. The header
        // is only as wide as its content, so the empty space beside it does not take clicks.
        const double w =
            13 + 6 + HomeKit::textWidth(T("Ondan Gelenler"), PanelKit::font(15, QFont::DemiBold)) +
            6 + 11;
        setFixedSize(int(std::ceil(w)) + 2, 22);
    }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override {
        const bool d = dark();
        const QColor accent = Palette::accent().resolve(d);
        const QColor muted = Palette::muted().resolve(d);
        AppIcons::paint(p, QRectF(0, rect.center().y() - 6.5, 13, 13), "heart.fill", accent,
                        accent);
        const QFont f = PanelKit::font(15, QFont::DemiBold);
        const QString title = T("Ondan Gelenler");
        const double w = HomeKit::textWidth(title, f);
        p.setFont(f);
        p.setPen(Palette::ink().resolve(d));
        p.drawText(QRectF(19, 0, w + 1, rect.height()), Qt::AlignVCenter, title);
        AppIcons::paint(p, QRectF(19 + w + 6, rect.center().y() - 5.5, 11, 11), "chevron.right",
                        muted, muted);
    }
};

// A muted line on a card, for a list with nothing in it yet.
class GreyNote : public QLabel {
  public:
    GreyNote(const QString& text, bool dark) : QLabel(text) {
        // Keeps the label from reading the text as rich text.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(PanelKit::font(13));
        setContentsMargins(14, 14, 14, 14);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Palette::muted().resolve(dark));
        setPalette(pal);
        // The appearance is fixed at construction, for the text colour as for the card, so a
        // change of theme needs a new note.
        dark_ = dark;
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::card().resolve(dark_));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // QLabel opens its own painter on this widget, and only one may be active on it at a time.
        // The card has to come first, as the label's text goes over it.
        p.end();
        QLabel::paintEvent(event);
    }

  private:
    bool dark_;
};

}  // namespace

HomeContent::HomeContent(HomeModel& model, HomeActions actions, QWidget* parent)
    : PageView(model, std::move(actions), true, parent) {
    setObjectName("homeContent");
    PairConnection::watch(this, [this] {
        // Queued, so the refresh runs after the code that reported the change has finished. With
        // the page as context, a refresh still waiting when the page is destroyed is dropped.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

QString HomeContent::signature() const {
    const PairConnection pair = PairConnection::now();
    QStringList parts{HomeModel::greeting(),
                      model_.quietLabel().value_or(""),
                      QString::number(int(pair.status.value)),
                      QString::number(int(pair.sending.value)),
                      pair.status.code,
                      pair.partnerLeft ? "left" : "",
                      QString::number(model_.sealed()),
                      QString::number(model_.avatar().cacheKey())};
    if (const auto newest = model_.newestIncoming()) {
        const Reminder& r = *newest;
        // The due time goes in as the words shown, so the signature changes when the wording does.
        // Without a letter these parts are missing.
        parts << r.id.toString() << r.text << (r.reply ? "r" : "") << HomeModel::when(r.due);
    }
    // A control character as separator keeps neighbouring parts apart: "ab" and "c" would
    // otherwise join to the same string as "a" and "bc".
    return parts.join('\x1f');
}

void HomeContent::build(QVBoxLayout* column) {
    const bool d = dark();
    column->setSpacing(16);

    // Greeting.
    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(3);
    auto* hello = new QHBoxLayout;
    hello->setSpacing(6);
    hello->addWidget(
        HomeKit::label(HomeModel::greeting(), 22, QFont::Bold, Palette::ink().resolve(d)));
    auto* heart = new AppIcon("heart.fill", 15);
    heart->setColor(Palette::accent().resolve(d));
    hello->addWidget(heart);
    hello->addStretch(1);
    greeting->addLayout(hello);
    // Out of reach of the backend, what is sent from here waits: say so
    // where the user sends.
    const PairConnection pair = PairConnection::now();
    const SendOutcome& sending = pair.sending;
    // Waiting comes before quiet: if both hold, the line tells of the waiting and the quiet label
    // is left out.
    const QString line = sending.value == SendOutcome::Case::waiting ? sending.toast(QString())
                         : model_.quietLabel()
                             ? T("%@. Gelenler köşede bekler.", *model_.quietLabel())
                             : T("Ona bir şey gönder.");
    greeting->addWidget(HomeKit::label(line, 13, QFont::Normal, Palette::muted().resolve(d)));
    column->addLayout(greeting);

    // Pairing banner.
    // A pair known from before but out of reach is no reason to ask for one.
    if (sending.value == SendOutcome::Case::notPaired) {
        auto* banner =
            new PairingBanner(pair.status.value == PairStatus::Case::waiting, pair.partnerLeft);
        banner->setObjectName("pairingBanner");
        // This `pair` is the callback and hides the connection of the same name from here to the
        // end of the block, so the banner has to be made from the connection above it.
        auto pair = actions_.pair;
        connect(banner, &QAbstractButton::clicked, banner, [pair] {
            if (pair) pair();
        });
        column->addWidget(banner);
    }

    // The three big sends.
    auto* cards = new QHBoxLayout;
    // ActionCard paints its card 2 in from either side, so a spacing of 8 shows as a gap of 8 + 2
    // + 2 = 12.
    cards->setSpacing(12 - 4);
    const struct {
        const char* icon;
        QString title;
        QString subtitle;
        const DynamicColor& fill;
        const DynamicColor& bubble;
        HomeActions::Action action;
    } sends[] = {
        {"heart.fill", T("Kalp Gönder"), T("Tek tık, kalp ona uçar."), Palette::blush(),
         Palette::blushIcon(),
         [origin = actions_.origin, close = actions_.close] {
             MomentKinds::send(EventKind::heart,
                               {.from = origin ? origin() : QPointF(), .close = close});
         }},
        {"square.and.pencil", T("Not Yaz"), T("Yaz ya da çiz, küçük bir not."), Palette::ivory(),
         Palette::ivoryIcon(), actions_.writeNote},
        {"mappin.and.ellipse", T("Yoldayım"), T("Süre seç, istersen not ekle"), Palette::peach(),
         Palette::peachIcon(), actions_.onMyWayWithNote},
    };
    for (const auto& s : sends) {
        auto* card = new ActionCard(s.icon, s.title, s.subtitle, s.fill, s.bubble);
        // `sends` is gone once build() returns, so the handler keeps its own copy of the action,
        // which may be empty.
        auto action = s.action;
        connect(card, &QAbstractButton::clicked, card, [action] {
            if (action) action();
        });
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);

    // The countdown.
    if (auto& countdown = HostedViews::shared().countdownCard) column->addWidget(countdown());

    // Sealed letters.
    if (model_.sealed() > 0) {
        auto* sealed = new SealedRow(model_.sealed());
        auto open = actions_.openSealed;
        connect(sealed, &QAbstractButton::clicked, sealed, [open] {
            if (open) open();
        });
        column->addWidget(sealed);
    }

    // The newest letter.
    auto* letters = new QVBoxLayout;
    letters->setSpacing(8);
    auto* header = new LettersHeader;
    connect(header, &QAbstractButton::clicked, this, [this] { model_.setPage(HomePage::inbox); });
    letters->addWidget(header);
    if (const auto newest = model_.newestIncoming()) {
        // The click handler keeps its own copy, so it opens the letter this row shows even if a
        // newer one has come in meanwhile.
        const Reminder r = *newest;
        auto open = actions_.openLetter;
        letters->addWidget(new LetterRow(r, model_.avatar(), [open, r] {
            if (open) open(r);
        }));
    } else {
        letters->addWidget(new GreyNote(T("Henüz bir şey gelmedi. Geldiğinde burada durur."), d));
    }
    column->addLayout(letters);

    // Takes up the spare height, which keeps the daily question at the bottom of a tall window.
    column->addStretch(1);

    auto* daily = new DailyQuestionCard;
    connect(daily, &QAbstractButton::clicked, this, [this] {
        // Set before the page, so the model already names the game when the page change is
        // announced.
        model_.setPendingGame(GameKind::daily);
        model_.setPage(HomePage::together);
    });
    column->addWidget(daily);
}
