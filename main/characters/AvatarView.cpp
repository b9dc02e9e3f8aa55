/*
 * Draws the character choice as one column that is thrown away and built again whenever
 * AvatarChoice reports a change. Clicks go to the choice object, its changed() signal leads back
 * to rebuild(), and resized() then lets the window follow the new height. The cards therefore hold
 * no changing state of their own, and closing is left to the callback given at construction.
 */
#include "characters/AvatarView.h"

#include "characters/CharacterKit.h"
#include "characters/CharacterStore.h"
#include "platform/Lang.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace CharacterKit;

namespace {

constexpr int kInset = 24;
// The width left between the two side margins; labels, cards and the confirm button share it.
constexpr int kContent = AvatarView::kWidth - 2 * kInset;

// One card: the picture (or a camera when there is none), a title and an
// optional subtitle; selected cards are filled and ticked.
class ChoiceCard : public QAbstractButton {
  public:
    ChoiceCard(QImage picture, QString title, QString subtitle, bool selected, int width,
               int height)
        : picture_(std::move(picture)),
          title_(std::move(title)),
          subtitle_(std::move(subtitle)),
          selected_(selected) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(width, height);
    }
    // Long-worded titles and subtitles wrap; every card of a row takes the
    // height of the tallest.
    static int titleHeight(const QString& title, int width) {
        // Must use the same font and side margins of 6 as paintEvent(), or the text would not fit
        // the height reserved for it. The 200 is only room for wrapping; the height returned is
        // that of the wrapped text.
        return QFontMetrics(PanelKit::font(13, QFont::DemiBold))
            .boundingRect(QRect(0, 0, width - 12, 200), Qt::TextWordWrap, title)
            .height();
    }
    static int subtitleHeight(const QString& subtitle, int width) {
        // 0 tells heightFor() to leave out the gap above the subtitle as well.
        if (subtitle.isEmpty()) return 0;
        return QFontMetrics(PanelKit::font(11))
            .boundingRect(QRect(0, 0, width - 12, 200), Qt::TextWordWrap, subtitle)
            .height();
    }
    static int heightFor(const QString& title, const QString& subtitle, int width) {
        const int sub = subtitleHeight(subtitle, width);
        // Top margin, picture, gap, title, optional gap and subtitle, bottom margin. A title 16
        // high gives 180; with a subtitle 28 high it is 14 + 128 + 8 + 16 + 8 + 28 + 14 = 216.
        return 14 + 128 + 8 + titleHeight(title, width) + (sub ? 8 + sub : 0) + 14;
    }

  protected:
    // Repeats the vertical steps of heightFor(), so a change to a margin, the picture height or a
    // gap has to be made in both. A card made taller to match its row keeps the spare room at the
    // bottom.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        roundedRect(p, r, 14, selected_ ? Palette::accentSoft().on(this) : Palette::card().on(this),
                    selected_ ? Palette::accent().on(this) : Palette::line().on(this),
                    selected_ ? 2 : 1);
        const QRectF frame(6, 14, r.width() - 12, 128);
        if (!picture_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Keeps the proportions: a picture of 256 by 512 becomes 64 by 128 in a frame at least
            // 64 wide, centred by the lines below.
            const QSizeF fitted = QSizeF(picture_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
            p.drawImage(
                QRectF(frame.center().x() - fitted.width() / 2,
                       frame.center().y() - fitted.height() / 2, fitted.width(), fitted.height()),
                picture_);
        } else {
            AppIcons::paint(p, QRectF(frame.center().x() - 20, frame.center().y() - 20, 40, 40),
                            "camera.fill", Palette::accent().on(this), Palette::accent().on(this));
        }
        double y = 14 + 128 + 8;
        const int titleH = titleHeight(title_, width());
        p.setPen(Palette::ink().on(this));
        p.setFont(PanelKit::font(13, QFont::DemiBold));
        p.drawText(QRectF(6, y, r.width() - 12, titleH), Qt::AlignHCenter | Qt::TextWordWrap,
                   title_);
        if (!subtitle_.isEmpty()) {
            // Moves down by the measured title, so a title wrapped over two lines pushes the
            // subtitle along.
            y += titleH + 8;
            p.setPen(Palette::muted().on(this));
            p.setFont(PanelKit::font(11));
            p.drawText(QRectF(6, y, r.width() - 12, subtitleHeight(subtitle_, width())),
                       Qt::AlignHCenter | Qt::TextWordWrap, subtitle_);
        }
        if (selected_) {
            // An 18 wide disc, 6 from the top and right edges; the inset of 5 leaves the tick 8 by
            // 8.
            const QRectF badge(r.width() - 6 - 18, 6, 18, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent().on(this));
            p.drawEllipse(badge);
            CharacterKit::tick(p, badge.adjusted(5, 5, -5, -5), 1.8);
        }
    }

  private:
    QImage picture_;
    QString title_;
    QString subtitle_;
    // Fixed for the card's lifetime; a new selection appears because rebuild() makes new cards.
    bool selected_;
};

}  // namespace

AvatarView::AvatarView(AvatarChoice& choice, bool dark, std::function<void()> close,
                       QWidget* parent)
    : QWidget(parent), choice_(choice), dark_(dark), close_(std::move(close)) {
    setFixedWidth(kWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kInset, kInset, kInset, kInset);
    column_->setSpacing(14);
    // Connected before the first rebuild; the choice object must outlive this view, which keeps
    // only a reference to it.
    connect(&choice_, &AvatarChoice::changed, this, &AvatarView::rebuild);
    rebuild();
}

void AvatarView::rebuild() {
    // A tap on a card can lead here while that card's clicked signal is still running, so the old
    // page must not be deleted on the spot.
    PanelKit::clear(column_);
    auto* page = new QWidget;
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    const bool first = choice_.firstRun();
    if (first) {
        auto* languages = new QComboBox;
        languages->setFixedWidth(130);
        languages->setFont(PanelKit::font(13));
        // HexArgb writes the alpha too, so translucent palette colours keep their transparency in
        // the style sheet.
        const auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
        languages->setStyleSheet(
            QString("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                    " border-radius: 6px; padding: 3px 8px; }"
                    "QComboBox QAbstractItemView { background: %1; color: %2;"
                    " selection-background-color: %4; selection-color: white; }")
                .arg(css(dark_ ? QColor(45, 34, 56) : QColor(255, 255, 255)),
                     css(Palette::ink().resolve(dark_)), css(Palette::line().resolve(dark_)),
                     css(Palette::accent().resolve(dark_))));
        const QString current = Lang::code();
        for (const Lang::Language& language : Lang::supported()) {
            languages->addItem(language.name, language.code);
            // The entry just added is the last one, hence count() - 1. If no code matches, the box
            // stays on its first entry.
            if (language.code == current) languages->setCurrentIndex(languages->count() - 1);
        }
        // activated fires only when the user picks an entry, so the preselection above cannot
        // trigger a restart. It also fires for the entry already chosen, which pickLanguage()
        // ignores.
        connect(languages, &QComboBox::activated, this, [this, languages](int index) {
            choice_.pickLanguage(languages->itemData(index).toString());
        });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(languages);
        content->addLayout(row);
    }
    content->addWidget(label(first ? T("Karakterini seç") : T("Karakterim"), 22, QFont::Bold,
                             Palette::ink(), dark_, kContent, Qt::AlignHCenter));
    // Takes back 10 of the column's spacing of 14 so that the explanation sits close under the
    // title.
    content->addSpacing(-10);
    content->addWidget(label(T("Sevgilinin ekranına bu karakter olarak gidersin. İstediğin zaman "
                               "Ayarlar'dan değiştirebilirsin."),
                             12, QFont::Normal, Palette::muted(), dark_, kContent,
                             Qt::AlignHCenter));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // The share of one card in a row of six with five gaps of 10. The photo card takes one place,
    // so more than five built-in characters would need other numbers here. The division drops any
    // remainder.
    const int width = (kContent - 5 * 10) / 6;
    // Starts from the one card that has a subtitle; the loop raises the height if a wrapped title
    // needs more, and the cards are then made equally tall.
    int height = ChoiceCard::heightFor(T("Kendi fotoğrafın"), T("Fotoğrafından çizilir"), width);
    for (DefaultCharacter character : DefaultCharacters::all()) {
        height =
            std::max(height, ChoiceCard::heightFor(DefaultCharacters::title(character), {}, width));
    }
    for (DefaultCharacter character : DefaultCharacters::all()) {
        // A picture that cannot be loaded leaves the image null, and the card then draws the
        // camera symbol.
        const QImage picture(":/Sprites/" + DefaultCharacters::rawValue(character) +
                             "/02_wave.png");
        auto* card = new ChoiceCard(picture, DefaultCharacters::title(character), {},
                                    choice_.selected(character), width, height);
        connect(card, &QAbstractButton::clicked, this,
                [this, character] { choice_.tapBuiltIn(character); });
        cards->addWidget(card, 0, Qt::AlignTop);
    }
    // Without an installed drawing this is empty and the card shows the camera as its invitation.
    const auto drawn = CharacterStore::sprite("02_wave", CharacterStore::Owner::mine);
    auto* own = new ChoiceCard(drawn ? QImage(*drawn) : QImage(), T("Kendi fotoğrafın"),
                               T("Fotoğrafından çizilir"), choice_.personal(), width, height);
    connect(own, &QAbstractButton::clicked, this, [this] {
        // A refusal has already set the message and rebuilt the page, so the window stays open.
        // Otherwise the creation window is requested first and this one closed afterwards.
        if (!choice_.tapPersonal()) return;
        if (openCreation) openCreation();
        if (close_) close_();
    });
    cards->addWidget(own, 0, Qt::AlignTop);
    content->addLayout(cards);

    if (choice_.message()) {
        content->addWidget(label(*choice_.message(), 12, QFont::DemiBold, Palette::accent(), dark_,
                                 kContent, Qt::AlignHCenter));
    }
    auto* confirm = new Button(Button::Look::filled, first ? T("Devam") : T("Tamam"), 15);
    confirm->setFixedSize(kContent, 44);
    // AvatarChoice::apply() reports success even with nothing selected, so an enabled button would
    // close the window without a choice.
    confirm->setEnabled(choice_.hasSelection());
    connect(confirm, &QAbstractButton::clicked, this, &AvatarView::apply);
    content->addWidget(confirm);
    showPage(this, column_, page);
    // Messages and wrapped text change the page's height, and the window has a fixed size that it
    // updates only on this signal.
    emit resized();
}

void AvatarView::apply() {
    // Storing may wait for the exchange, and the view can be deleted before the answer comes; the
    // callback then does nothing.
    QPointer<AvatarView> self(this);
    choice_.apply().then([self](bool done) {
        // On failure the window stays open, and the message has already arrived through changed().
        if (done && self && self->close_) self->close_();
    });
}
