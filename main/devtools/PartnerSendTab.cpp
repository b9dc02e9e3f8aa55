/*
 * Builds the form from which the partner's side is played, and routes each button to an action or
 * a store. Hearts, visits, surprises, journeys, knocks and clips go through the callbacks in
 * actions_, where an empty one is skipped. Notes and list entries are written straight to the
 * shared stores as reminders due now. refresh() derives the note field's height, the drawing pad's
 * visibility and the send button's state from the current input, and runs after each edit.
 */
#include "devtools/PartnerSendTab.h"

#include "devtools/ChipFlow.h"
#include "devtools/PartnerSection.h"
#include "games/SketchPad.h"
#include "keepsakes/KeepsakeLook.h"
#include "moments/PartnerSketch.h"
#include "moments/SurpriseComposer.h"
#include "notes/ReminderStore.h"
#include "notes/SharedList.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

using KeepsakeLook::Text;

// A row of chips that wraps when the labels are long.
ChipFlow* chips(int spacing, QWidget** host, QWidget* parent) {
    *host = new QWidget(parent);
    // The caller needs both results: the flow to add chips to, and the host widget to place in a
    // section.
    return new ChipFlow(spacing, *host);
}

// No margins of its own, because the section around it already has padding.
QHBoxLayout* row(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

Text* hint(const QString& text, QWidget* parent) {
    return new Text(text, 11, QFont::Normal, Palette::muted(), parent);
}

}  // namespace

// A filled chip has the accent colour, white text and no outline; the others use the card colour
// with an outline. Without an icon the symbol size is 0 and the sides are wider, 14 instead of 11.
QAbstractButton* PartnerSendTab::chip(const QString& title, const QString& icon, bool filled,
                                      QWidget* parent) {
    KeepsakeLook::Capsule::Style style;
    style.fontSize = 13;
    style.weight = QFont::DemiBold;
    style.text = &Palette::ink();
    style.whiteText = filled;
    style.fill = filled ? &Palette::accent() : &Palette::card();
    style.outline = filled ? nullptr : &Palette::line();
    // The capsule keeps equal sides: between the 8-point icon side and the
    // 14-point text side.
    style.hInset = icon.isEmpty() ? 14 : 11;
    style.height = 34;
    style.symbol = icon;
    style.symbolSize = icon.isEmpty() ? 0 : 22;
    style.spacing = 6;
    return new KeepsakeLook::Capsule(title, style, parent);
}

// Builds the note without touching any widget or store. Blank text with no strokes gives nothing;
// either one alone is enough. Lines count only when `withDrawing` is set, so "  " with lines but
// without the flag still gives nothing.
std::optional<Reminder> PartnerSendTab::noteFromPartner(const QString& note, bool withDrawing,
                                                        const QList<GameLine>& lines) {
    const QString text = note.trimmed();
    const QList<Stroke> strokes = withDrawing ? PartnerSketch::strokes(lines) : QList<Stroke>{};
    if (text.isEmpty() && strokes.isEmpty()) return std::nullopt;
    Reminder r{.kind = Reminder::Kind::partner, .text = text, .due = RunLoop::now()};
    // The canvas size goes along with the strokes, as their coordinates refer to it; a note of
    // text alone leaves both unset.
    if (!strokes.isEmpty()) {
        r.strokes = strokes;
        r.canvas = PartnerSketch::kCanvas;
    }
    return r;
}

PartnerSendTab::PartnerSendTab(PartnerActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    // The body has no parent yet; it is handed to the scroller at the end of the constructor.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    // Quick moments.
    auto* quick = new PartnerSection(T("Hızlı"), body);
    {
        QWidget* row1;
        auto* r1 = chips(10, &row1, body);
        auto* heart = chip(T("Kalp gönder"), "send_heart", false, body);
        connect(heart, &QAbstractButton::clicked, this, [this] {
            // An unset action is skipped, since calling an empty std::function throws.
            if (actions_.heart) actions_.heart();
        });
        auto* onMyWay = chip(T("Yoldayım"), "send_onmyway", false, body);
        connect(onMyWay, &QAbstractButton::clicked, this, &PartnerSendTab::journey);
        // Each entry carries its minutes as data, which eta() reads, so the labels can be
        // translated freely.
        eta_ = new QComboBox(body);
        eta_->setFixedWidth(110);
        eta_->addItem("1 dk (test)", 1.0);  // a developer's label, never translated
        eta_->addItem(T("%@ dk", "15"), 15.0);
        eta_->addItem(T("%@ dk", "30"), 30.0);
        r1->addWidget(heart);
        r1->addWidget(onMyWay);
        r1->addWidget(eta_);
        quick->content()->addWidget(row1);

        QWidget* row2;
        auto* r2 = chips(10, &row2, body);
        auto* missYou = chip(T("Özledim"), "send_missyou", false, body);
        connect(missYou, &QAbstractButton::clicked, this, [this] {
            if (actions_.missYou) actions_.missYou();
        });
        auto* goodnight = chip(T("İyi geceler"), "send_goodnight", false, body);
        connect(goodnight, &QAbstractButton::clicked, this, [this] {
            if (actions_.goodnight) actions_.goodnight();
        });
        r2->addWidget(missYou);
        r2->addWidget(goodnight);
        quick->content()->addWidget(row2);
        quick->content()->addWidget(
            hint(T("Karakterli anlar sadece duygusal olanlar: kalp (kalp atar, tıklayıp "
                   "yakalarsın), özledim (sol alttan çıkıp oturur), iyi geceler (kısa uyku). "
                   "Yoldayım: sol alttan el sallar, sonra yol çubuğu."),
                 body));
    }
    column->addWidget(quick);

    // The character's visits.
    auto* visits = new PartnerSection(T("Karakterini gönder"), body);
    {
        // The field has a line of its own: its hint is long in some languages.
        knockField_ = new KeepsakeLook::Field(T("Cama vurunca açılacak not (isteğe bağlı)"), body);
        visits->content()->addWidget(knockField_);
        auto* r1 = row(8);
        auto* knock = chip(T("Cama vur"), "send_knock", false, body);
        connect(knock, &QAbstractButton::clicked, this, &PartnerSendTab::knock);
        r1->addWidget(knock);
        r1->addStretch(1);
        visits->content()->addLayout(r1);

        QWidget* row2;
        auto* r2 = chips(8, &row2, body);
        // The table lasts only as long as this block, so the click handler below copies the kind
        // instead of referring to the entry.
        const struct {
            QString title, icon;
            EventKind kind;
        } buttons[] = {{T("Alttan bak"), "send_peek", EventKind::peek},
                       {T("Pencerede otur"), "send_window", EventKind::window},
                       {T("Notch'tan sark"), "share_notch", EventKind::notch}};
        for (const auto& b : buttons) {
            auto* button = chip(b.title, b.icon, false, body);
            connect(button, &QAbstractButton::clicked, this, [this, kind = b.kind] {
                if (actions_.visit) actions_.visit(kind);
            });
            r2->addWidget(button);
        }
        visits->content()->addWidget(row2);
    }
    column->addWidget(visits);

    // A gift.
    auto* gift = new PartnerSection(T("Küçük sürpriz"), body);
    // The callback returns true whether or not an action is set.
    composer_ = new SurpriseComposer(
        T("🎁 Kutuya koy ve gönder"),
        [this](const Surprise& surprise) {
            if (actions_.surprise) actions_.surprise(surprise);
            return true;
        },
        body);
    gift->content()->addWidget(composer_);
    column->addWidget(gift);

    // A note, with or without a drawing.
    auto* notes = new PartnerSection(T("Not yaz"), body);
    {
        note_ = new QPlainTextEdit(body);
        note_->setPlaceholderText(T("Ona not… (ör. Akşam erken gel 💕)"));
        note_->setFont(PanelKit::font(13));
        // Tab moves on to the next control instead of typing a tab into the note.
        note_->setTabChangesFocus(true);
        notes->content()->addWidget(note_);
        withDrawing_ = new QCheckBox(T("Çizim de ekle"), body);
        withDrawing_->setFont(PanelKit::font(12));
        notes->content()->addWidget(withDrawing_);

        // The pad and its clear button share this host, so refresh() shows or hides them together.
        padRow_ = new QWidget(body);
        auto* padLayout = row(10);
        padRow_->setLayout(padLayout);
        pad_ = new SketchPad(padRow_);
        pad_->setEnabledForDrawing(true);
        auto* clear = new KeepsakeLook::Capsule(T("Temizle"),
                                                {.fontSize = 12,
                                                 .weight = QFont::Normal,
                                                 .text = &Palette::muted(),
                                                 .hInset = 0,
                                                 .height = 20},
                                                padRow_);
        connect(clear, &QAbstractButton::clicked, this, [this] { pad_->setLines({}); });
        padLayout->addWidget(pad_, 0, Qt::AlignBottom);
        padLayout->addWidget(clear, 0, Qt::AlignBottom);
        padLayout->addStretch();
        padRow_->setVisible(false);
        notes->content()->addWidget(padRow_);

        auto* sendRow = row(10);
        send_ = chip(T("Gönder"), "nav_inbox", true, body);
        connect(send_, &QAbstractButton::clicked, this, &PartnerSendTab::sendNote);
        sendRow->addWidget(send_);
        sendRow->addWidget(hint(T("Karakteri zarfla getirir."), body), 1, Qt::AlignVCenter);
        notes->content()->addLayout(sendRow);

        // The text, the checkbox and the pad all affect the send button or the layout, so all
        // three lead to refresh().
        connect(note_, &QPlainTextEdit::textChanged, this, &PartnerSendTab::refresh);
        connect(withDrawing_, &QCheckBox::toggled, this, &PartnerSendTab::refresh);
        connect(pad_, &SketchPad::linesChanged, this, &PartnerSendTab::refresh);
    }
    column->addWidget(notes);

    // A shared-list entry and a clipboard text.
    auto addFieldSection = [&](const QString& title, const QString& placeholder,
                               const QString& button, void (PartnerSendTab::*action)()) {
        // Return in the field and a click on the button run the same member function. The field is
        // returned so that the action can read and clear it later.
        auto* section = new PartnerSection(title, body);
        auto* r = row(8);
        auto* field = new KeepsakeLook::Field(placeholder, body);
        auto* go = chip(button, {}, false, body);
        connect(field, &QLineEdit::returnPressed, this, action);
        connect(go, &QAbstractButton::clicked, this, action);
        r->addWidget(field, 1);
        r->addWidget(go);
        section->content()->addLayout(r);
        column->addWidget(section);
        return field;
    };
    list_ = addFieldSection(T("Ortak listeye ekle"), T("ör. Süt bitti 🥛"), T("Ekle"),
                            &PartnerSendTab::addToList);
    clip_ = addFieldSection(T("Pano paylaş"), T("Adres, link, Wi-Fi şifresi…"), T("Paylaş"),
                            &PartnerSendTab::shareClip);

    column->addStretch();
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(KeepsakeLook::scroller(body, this));
    // Sets the first state: the note field at its smallest height, the pad hidden and the send
    // button disabled. It reads the note, pad and button widgets, so it has to come after they are
    // made.
    refresh();
}

// The chosen minutes, such as 15.0 for the second entry. With no entry selected the empty data
// converts to 0.
double PartnerSendTab::eta() const {
    return eta_->currentData().toDouble();
}

void PartnerSendTab::refresh() {
    padRow_->setVisible(withDrawing_->isChecked());
    // Two to four lines of text; longer notes scroll.
    const QFontMetrics m(note_->font());
    // One line is clamped up to 2 and six lines down to 4. At a line spacing of 16 the field is
    // therefore between 2 × 16 + 14 = 46 and 4 × 16 + 14 = 78 high.
    const int lines = std::clamp(note_->document()->lineCount(), 2, 4);
    note_->setFixedHeight(lines * m.lineSpacing() + 14);
    send_->setEnabled(!note_->toPlainText().trimmed().isEmpty() || !pad_->lines().isEmpty());
}

// Unlike the other text fields this one may be empty: the knock is sent anyway, as its note is
// optional. The field is cleared even when no action is set.
void PartnerSendTab::knock() {
    // The note goes as typed; only the receiving side trims it.
    const QString note = knockField_->text();
    if (actions_.knock) actions_.knock(note);
    knockField_->clear();
}

void PartnerSendTab::journey() {
    if (actions_.journey) actions_.journey(eta(), QString());
}

// Collects the input through noteFromPartner() and leaves the form untouched when that gives
// nothing. The reminder holds its own copy of the text and strokes, so the form can be emptied
// afterwards.
void PartnerSendTab::sendNote() {
    const auto reminder =
        noteFromPartner(note_->toPlainText(), withDrawing_->isChecked(), pad_->lines());
    if (!reminder) return;
    // The store's delivery clock brings it like a note from the partner.
    ReminderStore::shared().add(*reminder);
    // Clearing the text emits textChanged, which runs refresh() and brings the field back to two
    // lines. The checkbox keeps its state for the next note.
    note_->clear();
    pad_->setLines({});
}

void PartnerSendTab::addToList() {
    const QString text = list_->text().trimmed();
    if (text.isEmpty()) return;
    // The entry is added first because the reminder needs its id to point to it. The text is taken
    // from the returned item, so both show what the list holds.
    const ListItem item = SharedList::shared().add(text, true);
    ReminderStore::shared().add(Reminder{.kind = Reminder::Kind::list,
                                         .text = item.text,
                                         .due = RunLoop::now(),
                                         .listItemID = item.id});
    list_->clear();
}

// Blank text is ignored and stays in the field. Other text is passed on without its outer spaces,
// and the field is then cleared, with or without an action.
void PartnerSendTab::shareClip() {
    const QString text = clip_->text().trimmed();
    if (text.isEmpty()) return;
    if (actions_.clip) actions_.clip(text);
    clip_->clear();
}
