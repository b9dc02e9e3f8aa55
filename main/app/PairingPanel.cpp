/*
 * Builds the pairing window and keeps at most one registered as open. The view creates its four
 * screens once; on each `changed` from the controller it fills them all again and shows the one
 * the controller names. Input travels the other way, through the controller's methods, and comes
 * back to the widgets by the next refresh. Window, view and controller are recorded together in
 * one service entry, which show() fills and closing empties. The controller is a child of the
 * window and must not be used after it.
 */
#include "app/PairingPanel.h"

#include "app/MarkdownPage.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "stage/AppIcon.h"
#include "stage/AppIcons.h"
#include "stage/PanelBackground.h"
#include "stage/PanelKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using PanelKit::BigButton;
using PanelKit::CapsuleButton;
using PanelKit::TextButton;

// 384, the width left in a 440 wide window after the 28 margin that build() sets on each side.
constexpr int kScreenWidth = 440 - 2 * 28;
const QColor kOrange(255, 149, 0);
const QColor kRed(255, 59, 48);

// Hands back the label it was given, so it can be put around the call that creates one.
QLabel* wrapped(QLabel* label, Qt::Alignment alignment = Qt::AlignHCenter) {
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

QVBoxLayout* screenLayout(QWidget* screen) {
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignHCenter);
    return column;
}

// The two QPointers turn null when their widgets are destroyed, but the controller is a plain
// pointer and does not. Check the window before using it, as show() does.
struct Opened {
    QPointer<PanelKit::Window> window;
    QPointer<PairingView> view;
    PairingController* controller = nullptr;  // owned by the window
};

// A reference to the shared entry, so assigning to it changes the state for all callers.
Opened& opened() {
    return Services::get<Opened>();
}

}  // namespace

PairingView::PairingView(PairingController& controller, bool dark, std::function<void()> close,
                         QWidget* parent)
    : QWidget(parent), controller_(controller), dark_(dark), close_(std::move(close)) {
    // The widgets must exist before refresh() can run, hence build() before the connection. The
    // refresh at the end fills in the first state, for which no signal has come.
    build();
    connect(&controller_, &PairingController::changed, this, [this] { refresh(); });
    refresh();
}

void PairingView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    // The view keeps to its layout's size hint, so it grows and shrinks as screens, notes and the
    // error line appear or go.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new AppIcon("app_logo", 72), 0, Qt::AlignHCenter);

    // The height of a word-wrapped label depends on its width, so the title is fitted to the known
    // screen width.
    auto title = [this](const QString& text, double size = 22) {
        QLabel* l = wrapped(PanelKit::label(text, size, QFont::Bold, Palette::ink(), dark_));
        PanelKit::fitWrapped(l, kScreenWidth);
        return l;
    };
    auto muted = [this](const QString& text, double size, QFont::Weight weight = QFont::Normal) {
        return wrapped(PanelKit::label(text, size, weight, Palette::muted(), dark_));
    };
    auto field = [this](const QString& placeholder, const char* name) {
        auto* f = new QLineEdit;
        f->setPlaceholderText(placeholder);
        f->setFixedWidth(320);
        f->setObjectName(name);
        PanelKit::styleField(f, dark_);
        return f;
    };
    auto plain = [](const QString& text, const char* name) {
        auto* b = new TextButton(text, 12, Palette::muted());
        b->setObjectName(name);
        return b;
    };

    // Choosing.
    auto* choose = new QWidget;
    {
        QVBoxLayout* c = screenLayout(choose);
        c->addWidget(title(T("Sevgilinle eşleş")));
        partnerNote_ = wrapped(
            PanelKit::label(T("Sevgilin eşleşmeyi sonlandırdı. İstersen yeniden eşleşebilirsiniz."),
                            12, QFont::DemiBold, Palette::accent(), dark_));
        partnerNote_->setObjectName("partnerNote");
        resetNote_ = wrapped(PanelKit::label(
            T("Bu cihazın bağlantısı sıfırlandı. Sevgilinle bir kez daha eşleşmen gerekiyor."), 12,
            QFont::DemiBold, Palette::accent(), dark_));
        resetNote_->setObjectName("resetNote");
        // Both notes are always built; refresh() decides which of them show, and hidden ones take
        // no space.
        for (QLabel* note : {partnerNote_, resetNote_}) {
            PanelKit::fitWrapped(note, kScreenWidth);
            c->addWidget(note);
        }

        auto* howTo = new PanelKit::Card(12, Palette::card());
        howTo->setFixedWidth(340);
        auto* steps = new QVBoxLayout(howTo);
        steps->setContentsMargins(12, 12, 12, 12);
        steps->setSpacing(6);
        const QStringList texts{T("Biriniz \"Davet linki oluştur\"a basar"),
                                T("Linki WhatsApp ya da Mesajlar'dan diğerine gönderir"),
                                T("Diğeri \"Davetim var\"a basıp linki yapıştırır. Bağlandınız!")};
        for (int i = 0; i < texts.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new PanelKit::StepBadge(i + 1), 0, Qt::AlignTop);
            QLabel* text = wrapped(
                PanelKit::label(texts[i], 12, QFont::Normal, Palette::ink(), dark_), Qt::AlignLeft);
            // 290: the card's 340 less two margins of 12, the 18 kept for the badge and the row's
            // spacing of 8. Change this along with any of those.
            PanelKit::fitWrapped(text, 340 - 2 * 12 - 18 - 8);
            row->addWidget(text, 1);
            steps->addLayout(row);
        }
        c->addWidget(howTo, 0, Qt::AlignHCenter);

        chooseName_ = field(T("Adın (isteğe bağlı, ona böyle görünürsün)"), "name");
        c->addWidget(chooseName_, 0, Qt::AlignHCenter);
        auto* create = new BigButton("nav_send", T("Davet linki oluştur"), true);
        create->setObjectName("createInvite");
        connect(create, &QAbstractButton::clicked, this, [this] { controller_.createInvite(); });
        c->addWidget(create, 0, Qt::AlignHCenter);
        auto* have = new BigButton("nav_inbox", T("Davetim var"), false);
        have->setObjectName("haveInvite");
        connect(have, &QAbstractButton::clicked, this, [this] { controller_.haveInvite(); });
        c->addWidget(have, 0, Qt::AlignHCenter);
        auto* skip = plain(T("Şimdilik geç"), "skip");
        connect(skip, &QAbstractButton::clicked, this, [this] {
            // The setting is written first, because closing the window may take the controller
            // with it.
            controller_.skip();
            close_();
        });
        c->addWidget(skip, 0, Qt::AlignHCenter);
    }

    // The own invitation.
    auto* invite = new QWidget;
    {
        QVBoxLayout* c = screenLayout(invite);
        c->addWidget(title(T("Davet linkin hazır")));
        auto* linkCard = new PanelKit::Card(10, Palette::card());
        linkCard->setFixedWidth(kScreenWidth);
        auto* inside = new QVBoxLayout(linkCard);
        inside->setContentsMargins(10, 10, 10, 10);
        QFont mono = PanelKit::font(14, QFont::DemiBold);
        // The families replace those of the panel font while its size and weight stay. The style
        // hint asks for another fixed width font where neither is installed.
        mono.setFamilies({"DejaVu Sans Mono", "Monospace"});
        mono.setStyleHint(QFont::Monospace);
        // Empty until refresh() puts the current link in; the code line below is filled the same
        // way.
        link_ = PanelKit::label(QString(), 14, QFont::DemiBold, Palette::ink(), dark_);
        link_->setFont(mono);
        // Selected with the mouse, copied with the keyboard.
        link_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        link_->setObjectName("link");
        link_->setAlignment(Qt::AlignHCenter);
        inside->addWidget(link_);
        c->addWidget(linkCard, 0, Qt::AlignHCenter);

        codeLine_ = muted(QString(), 13, QFont::DemiBold);
        codeLine_->setObjectName("codeLine");
        c->addWidget(codeLine_);

        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        auto* copyButton = new CapsuleButton(T("Kopyala"));
        copyButton->setObjectName("copy");
        connect(copyButton, &QAbstractButton::clicked, this, [this] { controller_.copy(); });
        copyButton_ = copyButton;
        row->addWidget(copyButton, 0, Qt::AlignVCenter);
        auto* shareButton = new PanelKit::SymbolButton("square.and.arrow.up", T("Paylaş…"));
        // As wide as its title needs: "Condividi…" is longer than "Paylaş…".
        shareButton->setFixedHeight(32);
        shareButton->setMinimumWidth(96);
        shareButton->setObjectName("share");
        connect(shareButton, &QAbstractButton::clicked, this, [this] { share(); });
        shareButton_ = shareButton;
        row->addWidget(shareButton, 0, Qt::AlignVCenter);
        row->addStretch(1);
        c->addLayout(row);

        QColor tint = kOrange;
        tint.setAlphaF(0.12f);
        auto* notice = new PanelKit::Card(10, tint);
        notice->setFixedWidth(kScreenWidth);
        auto* noticeRow = new QHBoxLayout(notice);
        noticeRow->setContentsMargins(12, 12, 12, 12);
        noticeRow->setSpacing(8);
        auto* warning = new QLabel;
        // The symbol is rendered in device pixels and then marked with the scale: at 2 it is a 32
        // pixel image shown at 16. Without the mark it would be drawn twice too large for the 16
        // by 16 label and be cut off.
        const qreal scale = devicePixelRatioF();
        QPixmap triangle = QPixmap::fromImage(
            AppIcons::symbol("exclamationmark.triangle.fill", int(16 * scale), kOrange));
        triangle.setDevicePixelRatio(scale);
        warning->setPixmap(triangle);
        warning->setFixedSize(16, 16);
        noticeRow->addWidget(warning, 0, Qt::AlignTop);
        // Our own text, with its bold words.
        auto* noticeText = new QLabel(MarkdownPage::inlineHtml(
            T("Bu linki **sadece sevgiline** gönder. İlk tıklayan kişi seninle eşleşir. Link tek "
              "kullanımlık ve 24 saat geçerli.")));
        // Set outright, since a QLabel otherwise guesses from the text whether it is HTML.
        noticeText->setTextFormat(Qt::RichText);
        noticeText->setFont(PanelKit::font(12));
        // 336: the screen's 384 less two margins of 12, the triangle's 16 and the spacing of 8.
        PanelKit::fitWrapped(noticeText, kScreenWidth - 2 * 12 - 16 - 8);
        noticeRow->addWidget(noticeText, 1);
        c->addWidget(notice, 0, Qt::AlignHCenter);

        auto* waiting = new QHBoxLayout;
        waiting->setSpacing(8);
        waiting->addStretch(1);
        waiting->addWidget(new PanelKit::Spinner, 0, Qt::AlignVCenter);
        waiting->addWidget(PanelKit::label(T("Sevgilin katılınca burada göreceksin…"), 12,
                                           QFont::Normal, Palette::muted(), dark_));
        waiting->addStretch(1);
        c->addLayout(waiting);

        auto* renewButton = new CapsuleButton(T("Süresi doldu · Yeni link oluştur"));
        renewButton->setObjectName("renew");
        connect(renewButton, &QAbstractButton::clicked, this, [this] { controller_.renew(); });
        // Kept for refresh(), which shows the button only once the invitation has expired.
        renewButton_ = renewButton;
        c->addWidget(renewButton, 0, Qt::AlignHCenter);
        auto* later = plain(T("Kapat, sonra bakarım"), "closeLater");
        // Only closes the window. The invitation is not withdrawn, so opened() can bring it back
        // the next time.
        connect(later, &QAbstractButton::clicked, this, [this] { close_(); });
        c->addWidget(later, 0, Qt::AlignHCenter);
    }

    // Joining.
    auto* join = new QWidget;
    {
        QVBoxLayout* c = screenLayout(join);
        c->addWidget(title(T("Davetine katıl")));
        QLabel* hint = muted(T("Sevgilinin gönderdiği linki ya da 6 haneli kodu yapıştır."), 13);
        PanelKit::fitWrapped(hint, kScreenWidth);
        c->addWidget(hint);
        joinField_ = field(T("vendrix://join/… ya da ABC123"), "joinField");
        c->addWidget(joinField_, 0, Qt::AlignHCenter);
        joinName_ = field(T("Adın (isteğe bağlı)"), "joinName");
        c->addWidget(joinName_, 0, Qt::AlignHCenter);
        auto* joinButton = new BigButton("state_loved", T("Katıl"), true);
        joinButton->setObjectName("join");
        connect(joinButton, &QAbstractButton::clicked, this, [this] { controller_.joinNow(); });
        joinButton_ = joinButton;
        c->addWidget(joinButton, 0, Qt::AlignHCenter);
        auto* back = plain(T("Geri"), "back");
        connect(back, &QAbstractButton::clicked, this, [this] { controller_.back(); });
        c->addWidget(back, 0, Qt::AlignHCenter);
        // Return joins even while the button is disabled: the backend judges.
        connect(joinField_, &QLineEdit::returnPressed, this, [this] { controller_.joinNow(); });
    }

    // Paired.
    auto* paired = new QWidget;
    {
        QVBoxLayout* c = screenLayout(paired);
        c->addWidget(title(T("Bağlandınız 💞"), 24));
        pairedText_ = muted(QString(), 13);
        pairedText_->setObjectName("pairedText");
        c->addWidget(pairedText_);
        auto* start = new BigButton("send_heart", T("Başla"), true);
        start->setObjectName("start");
        connect(start, &QAbstractButton::clicked, this, [this] { close_(); });
        c->addWidget(start, 0, Qt::AlignHCenter);
    }

    // The order must match the names in refresh(), which pairs the two lists by index.
    screens_[0] = choose;
    screens_[1] = invite;
    screens_[2] = join;
    screens_[3] = paired;
    // All four sit in the one column at once. Only the visible one takes up space, which is what
    // lets the window fit the current screen.
    for (QWidget* s : screens_) {
        s->setFixedWidth(kScreenWidth);
        column->addWidget(s, 0, Qt::AlignHCenter);
    }

    // Placed below the screens rather than in one of them, so the same label serves whichever is
    // on show.
    error_ = wrapped(PanelKit::label(QString(), 12, QFont::Normal, Palette::ink(), dark_));
    QPalette red = error_->palette();
    // A QLabel draws its text in the WindowText colour, so this replaces the ink colour given at
    // creation.
    red.setColor(QPalette::WindowText, kRed);
    error_->setPalette(red);
    error_->setObjectName("error");
    column->addWidget(error_, 0, Qt::AlignHCenter);

    // Both name fields edit the one name.
    for (QLineEdit* f : {chooseName_, joinName_}) {
        // textEdited comes only from the user's editing, not from setText(). With textChanged, the
        // writing back in refresh() would call the controller again.
        connect(f, &QLineEdit::textEdited, this,
                [this](const QString& text) { controller_.setName(text); });
    }
    // The controller may keep less than was typed; the refresh that follows puts the shorter text
    // in the field.
    connect(joinField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_.typeJoinText(text); });
}

// Runs on every change, even for a single keystroke, and sets everything anew, hidden screens
// included. Whatever is added here must bear being repeated.
void PairingView::refresh() {
    const QString shown = screen();
    const QStringList names{"choose", "invite", "join", "paired"};
    for (int i = 0; i < 4; ++i) screens_[i]->setVisible(names[i] == shown);
    // A new screen puts the keyboard in its first field.
    if (shown != lastScreen_) {
        lastScreen_ = shown;
        if (shown == "choose") chooseName_->setFocus();
        if (shown == "join") joinField_->setFocus();
    }

    partnerNote_->setVisible(PairingController::partnerLeft());
    resetNote_->setVisible(PairingController::accountWasReset());
    for (QLineEdit* f : {chooseName_, joinName_, joinField_}) {
        const QString& text = f == joinField_ ? controller_.joinText() : controller_.name();
        // setText() moves the cursor to the end, so an equal text is not set again; correcting a
        // letter in the middle of a name would otherwise lose its place. The texts differ when the
        // controller has cut the input, or when the other name field was the one edited.
        if (f->text() != text) f->setText(text);
    }

    link_->setText(controller_.link());
    codeLine_->setText(T("Kod: %@", controller_.code()));
    // The member has the base type, and the cast holds only because build() stores a CapsuleButton
    // in it.
    static_cast<CapsuleButton*>(copyButton_)
        ->setTitle(controller_.copied() ? T("Kopyalandı ✓") : T("Kopyala"));
    renewButton_->setVisible(controller_.expired());

    joinButton_->setText(controller_.busy() ? T("Bağlanıyor…") : T("Katıl"));
    joinButton_->setEnabled(controller_.canJoin());
    joinButton_->update();

    const auto partner = controller_.partnerName();
    // The partner's name is optional; without one a sentence that needs no name is used.
    pairedText_->setText(
        partner ? T("Artık %@ ile bağlısın. Gönderdiğin her şey onun ekranına düşer.", *partner)
                : T("Artık sevgilinle bağlısın. Gönderdiğin her şey onun ekranına düşer."));
    // Fitted again after each new text, since a longer name can add a line.
    PanelKit::fitWrapped(pairedText_, kScreenWidth);

    // Hidden when there is no error, so that the empty label leaves no gap under the screen.
    error_->setVisible(controller_.error().has_value());
    error_->setText(controller_.error().value_or(QString()));
    PanelKit::fitWrapped(error_, kScreenWidth);
}

void PairingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt can send further show events, for instance when a minimised window is restored. Without
    // the flag these would pull the user from another screen back to a waiting invitation.
    if (shownOnce_) return;
    shownOnce_ = true;
    // Reopened while an own invitation waits: that invitation again.
    controller_.opened();
}

void PairingView::share() {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this function; it is made on the heap
    // and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The targets are made anew at each opening, so they carry the code as it is now, even after a
    // renewal.
    for (const auto& [title, url] : PairingController::shareTargets(controller_.code())) {
        // The action needs a copy of its own, as it fires after the list in this loop has gone.
        const QUrl target = url;
        menu->addAction(title, menu, [this, target] { controller_.send(target); });
    }
    // The lower left corner of the button, in screen coordinates, so the menu opens right beneath
    // it.
    menu->popup(shareButton_->mapToGlobal(QPoint(0, shareButton_->height())));
}

// Null when no window is open or the recorded one has been destroyed.
QWidget* PairingPanel::current() {
    return opened().window.data();
}

PairingView* PairingPanel::view() {
    return opened().view.data();
}

// The entry is emptied before the window closes, with the pointer kept aside. When onClose then
// runs, it finds no window recorded and leaves the entry alone, so a window opened in the meantime
// would not be forgotten. Does nothing when none is open.
void PairingPanel::close() {
    Opened& o = opened();
    QPointer<PanelKit::Window> window = o.window;
    o = Opened{};
    if (window) window->close();
}

void PairingPanel::show(std::optional<QString> prefill, CoupleCloud* cloud) {
    Opened& o = opened();
    // A live window vouches for the controller it owns. The `cloud` argument has no effect here:
    // the open window keeps the client it was made with.
    if (o.window && o.controller) {
        if (prefill) o.controller->prefill(*prefill);
        o.window->bringForward();
        return;
    }
    auto* window = new PanelKit::Window("Zinvo");
    auto* controller =
        cloud ? new PairingController(*cloud, window) : new PairingController(window);
    // Done before the view exists, so its first refresh already shows the join screen with the
    // text in place.
    if (prefill) controller->prefill(*prefill);
    QPointer<PanelKit::Window> weak(window);
    auto* view = new PairingView(*controller, window->dark(), [weak] {
        // Closes only if this view's window is still the recorded one, so a late call from an old
        // window cannot close a newer one.
        if (weak && opened().window == weak) PairingPanel::close();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows the view's fixed size, so a change of screen resizes both.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view);
    // Covers closing that does not go through close(), such as from the title bar. The comparison
    // keeps it from wiping the entry of another window.
    window->onClose = [weak] {
        if (opened().window == weak) opened() = Opened{};
    };
    // Recorded before the window is brought forward, so a further show() from then on finds this
    // one instead of making a second.
    o = Opened{window, view, controller};
    // Gives the window its real size, which both the background and the centring below depend on.
    window->adjustSize();
    // Ready before the window maps, so its first frame is drawn at once
    // rather than showing through until the photograph is prepared.
    PanelBackground::prepare(window->size(), window->devicePixelRatioF(), window->dark());
    window->centre();
    window->bringForward();
}

// The entry starts with all its pointers null, which is the state for no open window.
Services::Maker PairingPanel::openState() {
    return Services::maker<Opened>([] { return new Opened; });
}
