/*
 * Shows the character window's content from the state of a CharacterFlow and passes user actions
 * back to it. A change signal from the flow runs rebuild(), which chooses the loading card, the
 * result page or the photo form, and replaces the page only when the state in its key differs.
 * Buttons, the drop zone and the consent box call the flow instead of changing the page
 * themselves. After a new page is in place the view has its new height and emits resized(), so the
 * window around it can follow.
 */
#include "characters/CharacterView.h"

#include "characters/CharacterKit.h"
#include "characters/CharacterStore.h"
#include "characters/LoadingCard.h"
#include "characters/PhotoExample.h"
#include "platform/Lang.h"
#include "platform/PhotoPicker.h"
#include "platform/Services.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace CharacterKit;

namespace {

// The width left between the side insets. The fixed widths of the cards, buttons and wrapped texts
// below derive from it.
constexpr int kContent = CharacterView::kWidth - 2 * CharacterView::kInset;

// The drop zone: a dashed frame that takes clicks and drops of image files
// or image data, showing the photo once it is taken in.
class DropZone : public QWidget {
  public:
    DropZone(CharacterView& view, CharacterFlow& flow, bool dark) : view_(view), flow_(flow) {
        setFixedSize(kContent, 118);
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        // The link exists only if a photo is present when the zone is built. A new photo changes
        // the key in rebuild(), which then creates a new zone.
        if (!flow.photo().isNull()) {
            auto* other = new Button(Button::Look::text, T("Başka fotoğraf seç"), 12, this);
            const QSize hint = other->sizeHint();
            // The same left edge as the title in paintEvent: the centred block, then 96 for the
            // photo and 14 for the gap. Change the two places together, or link and title drift
            // apart.
            const int textLeft = (width() - textBlockWidth()) / 2 + 96 + 14;
            other->setGeometry(textLeft - 2, 118 / 2 + 3, hint.width(), hint.height());
            QObject::connect(other, &QAbstractButton::clicked, &view, [&view] { view.pick(); });
        }
        (void)dark;
    }

  protected:
    // The wider of the two translated lines sets the width, so photo and text stay centred as one
    // block in any language.
    int textBlockWidth() const {
        const QFontMetrics title(PanelKit::font(13, QFont::DemiBold)), link(PanelKit::font(12));
        return 96 + 14 +
               std::max(title.horizontalAdvance(T("Fotoğraf hazır")),
                        link.horizontalAdvance(T("Başka fotoğraf seç")) + 4);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 2 wide and straddles its path, so the frame is moved in by 1 to keep the
        // whole stroke inside the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const bool hover = flow_.dropping();
        if (hover) roundedRect(p, r, 14, Palette::accentSoft().on(this));
        QPen dash(hover ? Palette::accent().on(this) : Palette::line().on(this), 2);
        // Qt counts dash lengths in pen widths: 7/2 and 5/2 at a width of 2 draw dashes of 7 with
        // gaps of 5.
        dash.setDashPattern({7.0 / 2, 5.0 / 2});
        dash.setCapStyle(Qt::FlatCap);
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 14, 14);

        const QImage& photo = flow_.photo();
        if (photo.isNull()) {
            // Centres the stack of icon 32, gap 8, title 18, gap 8 and hint 16. That is 82 of the
            // 118 available, so top is 18, the title starts at 58 and the hint at 84.
            const double top = (height() - (32 + 8 + 18 + 8 + 16)) / 2.0;
            AppIcons::paint(p, QRectF(width() / 2.0 - 16, top, 32, 32), "photo.badge.plus",
                            Palette::accent().on(this), Palette::accent().on(this));
            p.setPen(Palette::ink().on(this));
            p.setFont(PanelKit::font(14, QFont::DemiBold));
            p.drawText(QRectF(0, top + 40, width(), 18), Qt::AlignCenter,
                       T("Fotoğrafını buraya sürükle"));
            p.setPen(Palette::muted().on(this));
            p.setFont(PanelKit::font(12));
            p.drawText(QRectF(0, top + 66, width(), 16), Qt::AlignCenter, T("ya da tıklayıp seç"));
            return;
        }
        const int left = (width() - textBlockWidth()) / 2;
        // Fits the photo into a 96 square without distortion: 400 × 300 becomes 96 × 72 and is
        // centred in that square, with its top at 23.
        const QSizeF fitted = QSizeF(photo.size()).scaled(96, 96, Qt::KeepAspectRatio);
        const QRectF frame(left + (96 - fitted.width()) / 2, (height() - fitted.height()) / 2,
                           fitted.width(), fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(frame, 10, 10);
        // The rounded clip must not outlast the photo, or the title drawn after it would be cut
        // away.
        p.save();
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(frame, photo);
        p.restore();
        p.setPen(Palette::ink().on(this));
        p.setFont(PanelKit::font(13, QFont::DemiBold));
        p.drawText(QRectF(left + 96 + 14, height() / 2.0 - 22, 300, 18),
                   Qt::AlignLeft | Qt::AlignVCenter, T("Fotoğraf hazır"));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the zone cancels the click. Once a photo is shown, only the link opens
        // the picker.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) &&
            flow_.photo().isNull()) {
            view_.pick();
        }
    }
    // Checks only which kinds of data the drag offers. The content itself is first looked at on
    // the drop.
    static bool acceptable(const QMimeData* data) {
        return data && (data->hasUrls() || data->hasImage());
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!acceptable(event->mimeData())) return;
        event->acceptProposedAction();
        flow_.setDropping(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (acceptable(event->mimeData())) event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { flow_.setDropping(false); }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave event when a drag ends in a drop, so the highlight has to be switched
        // off here as well.
        flow_.setDropping(false);
        const QMimeData* data = event->mimeData();
        event->acceptProposedAction();
        // File locations are tried before image data, so a drag that carries both is taken as a
        // file.
        if (data->hasUrls()) {
            // The first item only, judged by its location alone.
            const QUrl url = data->urls().value(0);
            // Anything but a local file, such as a web address, reaches the flow as an empty path,
            // so the flow still learns of the drop.
            flow_.takeDroppedFile(url.isLocalFile() ? url.toLocalFile() : QString());
        } else if (data->hasImage()) {
            flow_.takeImage(qvariant_cast<QImage>(data->imageData()));
        }
    }

  private:
    CharacterView& view_;
    CharacterFlow& flow_;
};

// The consent box: the whole card toggles the consent.
class ConsentBox : public QAbstractButton {
  public:
    ConsentBox(CharacterFlow& flow, QWidget* parent = nullptr)
        : QAbstractButton(parent), flow_(flow) {
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(kContent);
        // Adds up the same pieces that paintEvent lays out: padding 12, title, gap 2, body,
        // padding 12. A change in one place needs the same change in the other.
        setFixedHeight(12 + titleHeight() + 2 + bodyHeight() + 12);
    }

  protected:
    // What remains beside the padding of 12 on both sides, the tick box of 22 and the gap of 10.
    static int textWidth() { return kContent - 24 - 22 - 10; }
    static int titleHeight() { return QFontMetrics(PanelKit::font(13, QFont::DemiBold)).height(); }
    static QString body() {
        return T("Bu fotoğraf bana ait ya da fotoğraftaki kişinin açık iznini aldım.");
    }
    static int bodyHeight() {
        // The 1000 is only generous room to wrap in; the height returned is what the text really
        // takes at this width.
        return QFontMetrics(PanelKit::font(12))
            .boundingRect(QRect(0, 0, textWidth(), 1000), Qt::TextWordWrap, body())
            .height();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The flow holds the consent, not the button's own checked state, so the card cannot
        // disagree with what the flow will act on.
        const bool on = flow_.consent();
        // Missing consent is marked by an accent border of 1.5; once given, the border becomes a
        // plain line of 1.
        roundedRect(p, QRectF(rect()), 12, Palette::card().on(this),
                    on ? Palette::line().on(this) : Palette::accent().on(this), on ? 1 : 1.5);
        const QRectF box(12, 12, 22, 22);
        roundedRect(p, box.adjusted(1, 1, -1, -1), 6,
                    on ? Palette::accent().on(this) : QColor(Qt::transparent),
                    Palette::accent().on(this), 2);
        if (on) {
            CharacterKit::tick(p, box.adjusted(6, 6, -6, -6), 2.2);
        }
        const double x = 12 + 22 + 10;
        p.setPen(Palette::accent().on(this));
        p.setFont(PanelKit::font(13, QFont::DemiBold));
        p.drawText(QRectF(x, 12, textWidth(), titleHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                   on ? T("Onayladın") : T("Onaylamak için buraya tıkla"));
        p.setPen(Palette::ink().on(this));
        p.setFont(PanelKit::font(12));
        p.drawText(QRectF(x, 12 + titleHeight() + 2, textWidth(), bodyHeight()),
                   Qt::AlignLeft | Qt::TextWordWrap, body());
    }

  private:
    CharacterFlow& flow_;
};

// A path that is not in the resources gives a null image, which picture() turns into no label.
QImage resource(const QString& path) {
    return QImage(":/" + path);
}

// The layout has no owner yet, so the caller must add it to another layout. column() differs: it
// installs its layout on the widget it is given.
QHBoxLayout* row(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* c = new QVBoxLayout(owner);
    c->setContentsMargins(margins);
    c->setSpacing(spacing);
    return c;
}

// An image scaled to fit `height`, or nothing (no room) when there is none.
QLabel* picture(const QImage& image, int height) {
    // Callers must test for null before adding the result to a layout.
    if (image.isNull()) return nullptr;
    auto* l = new QLabel;
    // The width limit of 10000 is large enough that the height decides for ordinary images: 300 ×
    // 400 at height 120 becomes 90 × 120.
    const QSize size = image.size().scaled(10000, height, Qt::KeepAspectRatio);
    // Scaled to twice the shown size and marked with a pixel ratio of 2, so it stays sharp on
    // dense screens. The 90 × 120 example holds 180 × 240 pixels.
    QImage scaled = image.scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2);
    l->setPixmap(QPixmap::fromImage(scaled));
    l->setFixedSize(size);
    return l;
}

}  // namespace

// Returned by reference so that other code can set the hook. It is shared by all views and may be
// empty.
std::function<void()>& CharacterView::privacyHook() {
    return Services::get<Hooks>().privacy;
}

CharacterView::CharacterView(CharacterFlow& flow, bool dark, std::function<void()> close,
                             QWidget* parent)
    : QWidget(parent), flow_(flow), dark_(dark), close_(std::move(close)) {
    setFixedWidth(kWidth);
    // The column must exist before the first rebuild() below, which clears and fills it.
    column_ = column(this, 12, QMargins(kInset, kInset, kInset, kInset));
    connect(&flow_, &CharacterFlow::changed, this, &CharacterView::rebuild);
    // Nobody can be connected to resized() during construction, so the creator has to read the
    // first size itself, as CharacterPanel::show() does.
    rebuild();
}

void CharacterView::showEvent(QShowEvent*) {
    // A window can be shown repeatedly, for example after being minimised; the search for an
    // earlier character runs only the first time.
    if (shownOnce_) return;
    shownOnce_ = true;
    flow_.findPrevious();
}

QString CharacterView::photoFilter() {
    return T("Fotoğraflar") + " (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.tif *.tiff *.heic)";
}

// When the picker returns no file, the flow is not told and the page stays as it is.
void CharacterView::pick() {
    if (const auto file =
            PhotoPicker::pick(window(), T("Karakterin için bir fotoğraf seç"), photoFilter()))
        flow_.takePickedFile(*file);
}

void CharacterView::rebuild() {
    const CharacterFlow::Screen screen = flow_.screen();
    // Progress goes straight to the card already on screen, so it is not rebuilt at every step.
    if (screen == CharacterFlow::Screen::generating && loading_) {
        loading_->setProgress(flow_.progress());
        return;
    }
    // Hovering only repaints: the zone under a drag must stay the same widget.
    const QString key = QString("%1|%2|%3|%4|%5|%6|%7")
                            .arg(int(screen))
                            .arg(flow_.photo().cacheKey())
                            .arg(flow_.consent())
                            .arg(flow_.message().value_or("-"), flow_.mineID().value_or("-"),
                                 flow_.previousID().value_or("-"))
                            .arg(flow_.paired());
    // An equal key means the page's structure still fits, and its widgets read the flow again when
    // they repaint. State that a page reads while it is being built must therefore show in the
    // key, or the page goes stale.
    if (key == lastKey_) {
        for (QWidget* child : findChildren<QWidget*>()) child->update();
        return;
    }
    lastKey_ = key;
    PanelKit::clear(column_);
    auto* page = new QWidget;
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    auto* header = label(T("Karakterim"), 22, QFont::Bold, Palette::ink(), dark_);
    content->addWidget(header);
    if (screen == CharacterFlow::Screen::generating) {
        loading_ = new LoadingCard(
            T("Karakterin çiziliyor…"),
            T("18 poz hazırlanıyor, 1-2 dakika sürebilir.\nBu pencereyi kapatma; bu sırada "
              "hazır karakter kullanılmaya devam eder."),
            flow_.progress());
        loading_->setFixedWidth(kContent);
        // The fixed height follows the card's own size hint, so the page layout cannot squeeze or
        // stretch it.
        loading_->setFixedHeight(loading_->sizeHint().height());
        content->addWidget(loading_);
    } else if (screen == CharacterFlow::Screen::result) {
        content->addWidget(result());
    } else {
        content->addWidget(form());
    }
    // The message goes below the page of any screen. It is part of the key, so a new text leads to
    // a new page.
    if (flow_.message()) {
        content->addWidget(label(*flow_.message(), 12, QFont::DemiBold, Palette::accent(), dark_,
                                 kContent, Qt::AlignHCenter));
    }
    showPage(this, column_, page);
    // Emitted after showPage() has fixed the new height, because listeners read the view's size at
    // once.
    emit resized();
}

QWidget* CharacterView::guide() {
    auto* card = new Card(14);
    card->setFixedWidth(kContent);
    QVBoxLayout* c = column(card, 10, QMargins(14, 14, 14, 14));
    c->addWidget(
        label(T("Nasıl bir fotoğraf yüklemeliyim?"), 13, QFont::DemiBold, Palette::ink(), dark_));
    QHBoxLayout* r = row(14);
    r->setAlignment(Qt::AlignTop);
    auto* goodColumn = new QVBoxLayout;
    goodColumn->setSpacing(5);
    auto* good = new PhotoExample(PhotoExample::Kind::front, true);
    good->setFixedSize(118, 128);
    goodColumn->addWidget(good, 0, Qt::AlignHCenter);
    goodColumn->addWidget(label(T("Karşıdan, yüzün net"), 12, QFont::DemiBold, Palette::ink(),
                                dark_, 118, Qt::AlignHCenter));
    goodColumn->addWidget(label(T("Belden yukarı, aydınlık"), 11, QFont::Normal, Palette::muted(),
                                dark_, 118, Qt::AlignHCenter));
    // Takes up the spare height, so the texts stay right under the drawing when the other column
    // is taller.
    goodColumn->addStretch();
    r->addLayout(goodColumn);

    // The content width less the card's two margins of 14, the good example's 118 and the gap of
    // 14 between the columns.
    const int poorWidth = kContent - 28 - 118 - 14;
    auto* poor = new QVBoxLayout;
    poor->setSpacing(8);
    poor->addWidget(
        label(T("Bunlar iyi sonuç vermez"), 11, QFont::DemiBold, Palette::muted(), dark_));
    QHBoxLayout* examples = row(8);
    examples->setAlignment(Qt::AlignTop);
    // Four drawings share the width with three gaps of 8: a width of 300 would give (300 - 24) / 4
    // = 69 each. A fifth example needs both numbers changed.
    const int each = (poorWidth - 3 * 8) / 4;
    const QList<QPair<PhotoExample::Kind, QString>> avoid{
        {PhotoExample::Kind::side, T("Tam yandan")},
        {PhotoExample::Kind::sunglasses, T("Güneş gözlüğü, maske")},
        {PhotoExample::Kind::crowd, T("Kalabalık")},
        {PhotoExample::Kind::dark, T("Karanlık, filtreli")}};
    for (const auto& [kind, text] : avoid) {
        auto* one = new QVBoxLayout;
        one->setSpacing(4);
        auto* drawing = new PhotoExample(kind, false);
        drawing->setFixedSize(each, 76);
        one->addWidget(drawing);
        one->addWidget(
            label(text, 10.5, QFont::Normal, Palette::ink(), dark_, each, Qt::AlignHCenter));
        one->addStretch();
        examples->addLayout(one);
    }
    poor->addLayout(examples);
    poor->addWidget(label(T("Tek başına olduğun, saçının ve kıyafetinin göründüğü bir fotoğraf "
                            "seç. Karakterin o kıyafetle çizilir."),
                          11, QFont::Normal, Palette::muted(), dark_, poorWidth));
    r->addLayout(poor);
    c->addLayout(r);
    return card;
}

QWidget* CharacterView::outcome() {
    auto* card = new Card(14);
    card->setFixedWidth(kContent);
    auto* r = new QHBoxLayout(card);
    r->setContentsMargins(14, 10, 14, 10);
    r->setSpacing(10);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    // The pictures are made before the text, because the text's wrap width depends on how much
    // room they take.
    QList<QLabel*> poses;
    int posesWidth = 0;
    for (const char* name : {"02_wave", "04_kiss", "06_hug", "08_sit"}) {
        if (QLabel* pose = picture(resource(QString("Sprites/%1.png").arg(name)), 58)) {
            poses << pose;
            // Each picture counts with the row's spacing of 10. One that cannot be loaded takes no
            // room, and the text gets wider instead.
            posesWidth += pose->width() + 10;
        }
    }
    // The 28 stands for the card's side margins of 14 each, and the last 10 for the spacing around
    // the stretch.
    const int textWidth = kContent - 28 - posesWidth - 10;
    text->addWidget(label(T("Sonuç böyle olur"), 13, QFont::DemiBold, Palette::ink(), dark_));
    text->addWidget(label(T("Fotoğrafından 18 poz çizilir: el sallama, öpücük, sarılma, uyuma…"),
                          11, QFont::Normal, Palette::muted(), dark_, textWidth));
    r->addLayout(text);
    r->addStretch();
    for (QLabel* pose : poses) r->addWidget(pose, 0, Qt::AlignVCenter);
    return card;
}

QWidget* CharacterView::dropZone() {
    return new DropZone(*this, flow_, dark_);
}

QWidget* CharacterView::consentCard() {
    auto* box = new QWidget;
    QVBoxLayout* c = column(box, 6);
    auto* consent = new ConsentBox(flow_);
    // The click changes only the flow. The card gets its new look when the flow's change signal
    // reaches rebuild(), whose key contains the consent.
    connect(consent, &QAbstractButton::clicked, &flow_, &CharacterFlow::toggleConsent);
    c->addWidget(consent);
    c->addWidget(label(T("Fotoğraf sadece karakterini çizmek için sunucumuz üzerinden yapay zekâ "
                         "hizmetine (Google Gemini) gönderilir ve saklanmaz. Çizilen pozlar "
                         "sadece seninle sevgilin arasında paylaşılır."),
                       11, QFont::Normal, Palette::muted(), dark_, kContent));
    auto* privacy = new Button(Button::Look::text, T("Gizlilik politikası"), 11);
    privacy->setFont(PanelKit::font(11, QFont::DemiBold));
    connect(privacy, &QAbstractButton::clicked, this, [] {
        // The hook is looked up at the click, so one that is set or replaced after this page was
        // built still takes effect.
        if (privacyHook()) privacyHook()();
    });
    c->addWidget(privacy, 0, Qt::AlignLeft);
    return box;
}

QWidget* CharacterView::form() {
    auto* page = new QWidget;
    QVBoxLayout* c = column(page, 12);
    c->addWidget(guide());
    c->addWidget(outcome());
    c->addWidget(dropZone());
    // Restoring is offered only while no own character is installed and an earlier one is known.
    // The search started by showEvent can make this button appear later, since the previous id is
    // part of the key.
    if (!flow_.mineID() && flow_.previousID()) {
        auto* restore = new Button(Button::Look::wide, T("Önceki karakterimi geri getir"), 13);
        restore->setFixedSize(kContent, 52);
        // The handler keeps its own copy, so a click restores the id this button was built for
        // even if the flow's value has changed since.
        const QString id = *flow_.previousID();
        connect(restore, &QAbstractButton::clicked, this, [this, id] { flow_.restore(id); });
        c->addWidget(restore);
    }
    c->addWidget(consentCard());
    auto* create = new Button(Button::Look::filled, flow_.createTitle(), 15);
    create->setLogo(true);
    create->setFixedSize(kContent, 44);
    // Set once when the page is built. A new photo or a changed consent alters the key, and the
    // button is then created again with the current answer.
    create->setEnabled(flow_.canCreate());
    connect(create, &QAbstractButton::clicked, &flow_, &CharacterFlow::start);
    c->addWidget(create);
    // The way back makes sense only with an installed character; without one there is nothing to
    // return to.
    if (flow_.mineID()) {
        auto* back = new Button(Button::Look::text, T("Vazgeç, karakterime dön"), 12);
        back->setColor(Palette::muted());
        connect(back, &QAbstractButton::clicked, &flow_, &CharacterFlow::keepCurrent);
        c->addWidget(back, 0, Qt::AlignHCenter);
    }
    return page;
}

QWidget* CharacterView::result() {
    auto* page = new QWidget;
    QVBoxLayout* c = column(page, 14);
    auto* strip = new Card(14);
    strip->setFixedWidth(kContent);
    auto* poses = new QHBoxLayout(strip);
    poses->setContentsMargins(0, 14, 0, 14);
    poses->setSpacing(10);
    poses->addStretch();
    for (const char* name : {"02_wave", "04_kiss", "06_hug", "16_giggle", "10_walk_a"}) {
        const auto file = CharacterStore::sprite(name, CharacterStore::Owner::mine);
        // A pose whose file is missing, or drawn characters being hidden, leaves a shorter row
        // instead of an error. The stretch at each end keeps what remains centred.
        if (!file) continue;
        if (QLabel* pose = picture(QImage(*file), 120)) poses->addWidget(pose);
    }
    poses->addStretch();
    // Picture height 120 plus the margins of 14 above and below, fixed so that the strip keeps its
    // size even without pictures.
    strip->setFixedHeight(120 + 28);
    c->addWidget(strip);

    c->addWidget(label(T("Karakterin hazır 💞"), 16, QFont::DemiBold, Palette::ink(), dark_,
                       kContent, Qt::AlignHCenter));
    // Takes back part of the column's spacing of 14, so the headline and the sentence below it
    // read as one block.
    c->addSpacing(-10);
    // The sentence depends on the pairing, so paired() is part of the key and a change of pairing
    // replaces the page.
    c->addWidget(label(flow_.paired()
                           ? T("Sevgilinin ekranında artık böyle görünüyorsun. Başka bir şey "
                               "yapmana gerek yok.")
                           : T("Sevgilinle eşleşince onun ekranında böyle görüneceksin. O zamana "
                               "kadar kendi ekranında da bu karakter görünür."),
                       12, QFont::Normal, Palette::muted(), dark_, kContent, Qt::AlignHCenter));
    auto* keep = new Button(Button::Look::filled, T("Tamam, bu karakter kalsın"), 15);
    keep->setFixedSize(kContent, 44);
    connect(keep, &QAbstractButton::clicked, this, [this] {
        // The callback comes from the view's creator and may be empty, in which case the button
        // does nothing.
        if (close_) close_();
    });
    c->addWidget(keep);
    c->addWidget(label(T("Beğenmediysen"), 11, QFont::DemiBold, Palette::muted(), dark_), 0,
                 Qt::AlignHCenter);
    QHBoxLayout* choices = row(10);
    auto* again = new Button(Button::Look::wide, T("Yeni fotoğrafla yeniden oluştur"), 13);
    auto* builtIn = new Button(Button::Look::wide, T("Hazır karaktere dön"), 13);
    // Two equal halves with the row's gap of 10 between them, so together they line up with the
    // wide button above.
    for (Button* b : {again, builtIn}) b->setFixedSize((kContent - 10) / 2, 52);
    connect(again, &QAbstractButton::clicked, &flow_, &CharacterFlow::newPhoto);
    connect(builtIn, &QAbstractButton::clicked, this, [this] { flow_.backToBuiltIn(); });
    choices->addWidget(again);
    choices->addWidget(builtIn);
    c->addLayout(choices);
    return page;
}
