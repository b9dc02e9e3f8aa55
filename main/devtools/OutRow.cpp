/*
 * Draws one sent item as a card and turns the partner's answers into reactions in the outbox.
 * rebuild() lays out the whole card from the item and the reply state; the constructor, setItem()
 * and the reply steps call it whenever one of these changes. The answer methods write to the
 * shared Outbox, and some also run a partner action, post an announcement or add a reminder. The
 * new reaction comes back to the card through setItem(), which then shows a line of text in place
 * of the buttons. Pictures of handwritten items are kept in a cache shared by the rows.
 */
#include "devtools/OutRow.h"

#include "games/GameStore.h"
#include "games/NoteInk.h"
#include "home/HomeModel.h"
#include "keepsakes/KeepsakeLook.h"
#include "notes/Handwriting.h"
#include "notes/NoteCardView.h"
#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using K = EventKind;
using KeepsakeLook::Capsule;
using KeepsakeLook::Text;

// These are the marks that answerInKind() and like() store. A mark added there has to be added
// here as well, or reactionLine() would present it as a written reply.
const QStringList& singleReactions() {
    static const QStringList marks{"❤️", "👍", "🥺", "🌙"};
    return marks;
}

QAbstractButton* answerButton(const QString& title, QWidget* parent) {
    return new Capsule(title,
                       {.fontSize = 12,
                        .weight = QFont::DemiBold,
                        .text = &Palette::accent(),
                        .hInset = 0,
                        .height = 22},
                       parent);
}

// A written text on warm paper, in the handwriting ink.
class PaperText : public QLabel {
  public:
    PaperText(const QString& text, QWidget* parent) : QLabel(parent) {
        // Plain text keeps a note such as "<b>hi</b>" as typed; the label would otherwise detect
        // it as rich text and format it.
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setFont(Handwriting::font(20));
        setContentsMargins(10, 4, 10, 4);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, NoteInk::color());
        setPalette(p);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // This painter sits in a block of its own so that it ends before QLabel::paintEvent()
            // opens another on the same widget. Two active painters on one widget are not allowed.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(1, 0.985f, 0.95f));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        QLabel::paintEvent(event);
    }
};

// A picture scaled to fit its width, at most 130 high.
class CardImage : public QWidget {
  public:
    // Caps the height at 130 and scales the width by the same factor; smaller pictures keep their
    // size. A 400 × 260 picture becomes 200 × 130, while 200 × 100 stays. The height divides, so
    // the image must not be empty; rebuild() checks for null first.
    CardImage(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        const QSizeF size = image_.deviceIndependentSize();
        const double h = std::min(130.0, size.height());
        setFixedSize(int(size.width() * h / size.height()), int(h));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image_);
    }

  private:
    QImage image_;
};

}  // namespace

OutRow::OutRow(const OutItem& item, PartnerActions actions, QWidget* parent)
    : QWidget(parent), item_(item), actions_(std::move(actions)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);
    rebuild();
}

// An equal copy changes nothing, which spares an open reply field its focus and cursor. A
// different copy rebuilds the card, and the field is then made anew from reply_ and replying_.
void OutRow::setItem(const OutItem& item) {
    if (item == item_) return;
    item_ = item;
    rebuild();
}

// Goes by the text alone, so a typed reply that consists of just "👍" also counts as a single mark.
bool OutRow::isSingleReaction(const QString& reaction) {
    return singleReactions().contains(reaction);
}

QString OutRow::reactionLine(const QString& reaction) {
    return isSingleReaction(reaction) ? T("%@ Tepki verdin", reaction)
                                      : T("↳ Cevabın: %@", reaction);
}

namespace {

// Rendered card pictures by item id.
struct Cards {
    QHash<QUuid, QImage> images;
};

}  // namespace

Services::Maker OutRow::cardCache() {
    return Services::maker<Cards>([] { return new Cards; });
}

// The id alone is the key: once a picture is stored, later calls return it without looking at
// `strokes`. A null picture is not stored, so the next call tries to render it again.
QImage OutRow::card(const OutItem& item, const QList<Stroke>& strokes) {
    QHash<QUuid, QImage>& cards = Services::get<Cards>().images;
    if (auto found = cards.find(item.id); found != cards.end()) return *found;
    // This reminder exists only to feed the card renderer and is never added to the store.
    const Reminder paper{.kind = Reminder::Kind::partner,
                         .strokes = strokes,
                         .canvas = item.canvas,
                         .due = item.date};
    const QImage image = NoteCardView::image(paper);
    if (!image.isNull()) cards.insert(item.id, image);
    return image;
}

// Adds the header, then the drawing or text, then at most one kind of answer area. The early
// returns set the priority: an existing reaction comes first, then the single button of the
// affectionate kinds, then the reply field or the like and reply buttons.
void OutRow::rebuild() {
    PanelKit::clear(column_);
    // Both pointers are reset with the column, so neither refers to a widget of the previous
    // build. The branches below set them again where they apply.
    answer_ = nullptr;
    replyField_ = nullptr;

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new Text(item_.title(), 13, QFont::DemiBold, Palette::ink(), this);
    title->setSingleLine(true);
    header->addWidget(title);
    header->addStretch();
    auto* when = new Text(HomeModel::when(item_.date), 11, QFont::Normal, Palette::muted(), this);
    when->setSingleLine(true);
    header->addWidget(when);
    column_->addLayout(header);

    // If the strokes give no picture, the text is shown instead, provided the item has one.
    QImage drawing;
    if (item_.strokes) drawing = card(item_, *item_.strokes);
    if (!drawing.isNull()) {
        column_->addWidget(new CardImage(drawing, this), 0, Qt::AlignLeft);
    } else if (item_.text) {
        // The whole width: an aligned label keeps the height of its first
        // width and cuts the lines it wraps to later.
        column_->addWidget(new PaperText(*item_.text, this));
    }

    // An answered item ends here and offers no further buttons.
    if (item_.reaction) {
        auto* line =
            new Text(reactionLine(*item_.reaction), 12, QFont::Normal, Palette::accent(), this);
        column_->addWidget(line);
        answer_ = line;
        return;
    }
    // These three kinds are answered with one fixed mark and never reach the canReact() test
    // below.
    if (item_.kind == K::heart || item_.kind == K::missYou || item_.kind == K::goodnight) {
        const QString title = item_.kind == K::heart     ? T("❤️ Kalple karşılık ver")
                              : item_.kind == K::missYou ? T("🥺 Ben de özledim")
                                                         : T("🌙 Sana da iyi geceler");
        auto* button = answerButton(title, this);
        connect(button, &QAbstractButton::clicked, this, &OutRow::answerInKind);
        column_->addWidget(button, 0, Qt::AlignLeft);
        answer_ = button;
        return;
    }
    if (!item_.canReact()) return;
    auto* row = new QHBoxLayout;
    if (replying_) {
        replyField_ = new KeepsakeLook::Field(T("Cevabın…"), this);
        // The text is set before the signal is connected. reply_ mirrors each edit, so a
        // half-typed reply survives when the field is replaced in a rebuild.
        replyField_->setText(reply_);
        connect(replyField_, &QLineEdit::textChanged, this,
                [this](const QString& t) { reply_ = t; });
        connect(replyField_, &QLineEdit::returnPressed, this, &OutRow::sendReply);
        auto* send = new QPushButton(T("Gönder"), this);
        send->setDefault(true);
        send->setFont(PanelKit::font(11));
        connect(send, &QPushButton::clicked, this, &OutRow::sendReply);
        row->addWidget(replyField_, 1);
        row->addWidget(send);
    } else {
        row->setSpacing(14);
        auto* like =
            answerButton(item_.kind == K::onMyWay ? T("👍 Tamam") : T("❤️ Sevdim"), this);
        connect(like, &QAbstractButton::clicked, this, &OutRow::like);
        auto* reply = answerButton(T("✍️ Cevapla"), this);
        connect(reply, &QAbstractButton::clicked, this, &OutRow::startReply);
        row->addWidget(like);
        row->addWidget(reply);
        row->addStretch();
    }
    column_->addLayout(row);
}

void OutRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KeepsakeLook::paintCard(painter, QRectF(rect()), this);
}

// Stores the mark as the reaction first, then runs the matching action, if one was given. The id
// is copied beforehand because the reaction may come back through setItem() and replace item_
// during the call. Other kinds do nothing.
void OutRow::answerInKind() {
    const QUuid id = item_.id;
    switch (item_.kind) {
        case K::heart:
            Outbox::shared().react(id, "❤️");
            if (actions_.heart) actions_.heart();
            break;
        case K::missYou:
            Outbox::shared().react(id, "🥺");
            if (actions_.missYou) actions_.missYou();
            break;
        case K::goodnight:
            Outbox::shared().react(id, "🌙");
            if (actions_.goodnight) actions_.goodnight();
            break;
        default:
            break;
    }
}

void OutRow::like() {
    // The method is public and can be called without its button, so it repeats the test that
    // rebuild() makes.
    if (!item_.canReact()) return;
    const QString name = GameStore::partnerName();
    if (item_.kind == K::onMyWay) {
        Outbox::shared().react(item_.id, "👍");
        GameStore::announce(T("👍 %@: Tamam, bekliyorum 🏠", name));
    } else {
        Outbox::shared().react(item_.id, "❤️");
        // Clips and notes store the same heart and differ only in the announcement.
        GameStore::announce(item_.kind == K::clip ? T("❤️ %@ paylaştığını sevdi", name)
                                                  : T("❤️ %@ notunu sevdi", name));
    }
}

// A second call while the field is open does nothing, so the typed text and the focus stay as they
// are.
void OutRow::startReply() {
    if (!item_.canReact() || replying_) return;
    replying_ = true;
    rebuild();
    // Focus can be given only now, since rebuild() has just made the field. It makes none when the
    // item already has a reaction.
    if (replyField_) replyField_->setFocus();
}

// Blank text keeps the field open. Otherwise the trimmed text becomes the reaction and is also
// added as a note from the partner, due at once: "  Geliyorum " is stored as "Geliyorum" in both
// places.
void OutRow::sendReply() {
    const QString text = reply_.trimmed();
    if (text.isEmpty()) return;
    Outbox::shared().react(item_.id, text);
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::partner, .text = text, .due = RunLoop::now()});
    // The reply state is reset before the rebuild, which would otherwise put the field back with
    // the old text for an item still without a reaction.
    replying_ = false;
    reply_.clear();
    rebuild();
}
