/*
 * Checks the pairing window as the user meets it, clicking buttons, typing into fields and reading
 * labels by object name. Some tests use a Window, which holds a view and its controller for one
 * client; others go through PairingPanel, which keeps one window for the process. Calls go to one
 * of two backends started for the suite, and settle runs the event loop until the controller is no
 * longer busy. Language, theme, clock and environment are process-wide, so the tests that change
 * them put them back.
 */
#include "LocalBackend.h"
#include "app/PairingPanel.h"
#include "cloud/CoupleCloud.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/PanelKit.h"
#include "stage/PanelTheme.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One window's content for one client, as the user sees and drives it.
struct Window {
    // The order of the members matters: the view is built on the controller and its callback
    // counts in closed, so both are made before it and destroyed after it.
    PairingController state;
    int closed = 0;
    PairingView view;

    // Closing is just counted here, so a test can see that the view asked for it. The view must be
    // shown, because shows() goes by isVisible, which is false for widgets of a hidden parent.
    explicit Window(CoupleCloud& cloud) : state(cloud), view(state, false, [this] { ++closed; }) {
        view.show();
    }
    // A widget that is missing, or is of another type than asked for, is reported by its object
    // name.
    template <typename W = QAbstractButton>
    W* find(const char* name) {
        W* w = view.findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    void click(const char* name) { find(name)->click(); }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    bool shows(const char* name) { return find<QWidget>(name)->isVisible(); }
    QString error() { return state.error().value_or(QString()); }
    void type(const char* field, const QString& text) {
        QLineEdit* f = find<QLineEdit>(field);
        // Qt emits textEdited for changes by the user but not for setText, so the signal is sent
        // by hand for the handlers of typing to run.
        f->setText(text);
        emit f->textEdited(text);
    }
};

// A backend for the suite and clients with profiles of their own.
class PairingPanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!LocalBackend::built()) return;
        backend_ = new LocalBackend;
        // Invitations that expire in a second, for the renewal and refusal;
        // its clock is moved past them instead of waited for.
        shortLived_ = new LocalBackend({"--invite-lifetime", "1", "--test-clock", "on"});
        // Both backends or none: if either fails to start, both are removed, and SetUp needs to
        // look at one pointer only.
        if (!backend_->start() || !shortLived_->start()) TearDownTestSuite();
    }
    static void TearDownTestSuite() {
        delete backend_;
        delete shortLived_;
        backend_ = shortLived_ = nullptr;
    }
    void SetUp() override {
        if (!backend_) GTEST_SKIP() << "built without the backend";
        for (const char* key : {"myName", "pairingSkipped"}) Settings::remove(key);
        // These two notes are stored under names made by Storage::key, so the plain names above
        // would not reach them.
        for (const char* key : {"partnerLeft", "accountReset"}) Settings::remove(Storage::key(key));
    }
    // The panel outlives a test body, so a test that ends early on a failed check would leave its
    // window open for the next one.
    void TearDown() override { PairingPanel::close(); }

    // Without an argument the client goes to the ordinary backend. The two sides of a pair must
    // use the same one, as a code is known just where it was issued.
    std::unique_ptr<CoupleCloud> client(LocalBackend* backend = nullptr) {
        static int n = 0;
        const QString url = (backend ? backend : backend_)->address();
        return std::make_unique<CoupleCloud>(CloudBackend{url, QString(CloudConfig::kDefaultKey)},
                                             CloudProfile{QString("pairing%1.").arg(++n)});
    }
    // Runs until the window is no longer busy.
    static void settle(Window& w) {
        ASSERT_TRUE(runUntil([&] { return !w.state.busy(); })) << "the call did not end";
    }
    // The code is taken from the link on show, so the helper also depends on the window displaying
    // what the backend issued.
    static QString invite(Window& w) {
        w.click("createInvite");
        settle(w);
        return CoupleCloud::code(w.text("link"));
    }

    static inline LocalBackend* backend_ = nullptr;
    static inline LocalBackend* shortLived_ = nullptr;
};

}  // namespace

TEST_F(PairingPanelTest, KatilIsEnabledOnlyForASixCharacterCode) {
    auto cloud = client();
    Window w(*cloud);
    w.click("haveInvite");
    EXPECT_EQ(w.view.screen(), "join");
    // Case, outer blanks, a dash and a closing slash do not count: the six characters of abc-123
    // are enough. ABC12 has five and ABC1234 has seven, so both leave the button off.
    struct Row {
        const char* text;
        bool enabled;
    } rows[] = {
        {"vendrix://join/abc123", true},
        {"ABC123", true},
        {"  abc-123 ", true},
        {"vendrix://join/ABC123/", true},
        {"ABC12", false},
        {"ABC1234", false},
        {"vendrix://join/", false},
        {"", false},
        // The message the inviting side copies, pasted whole.
        {"💞 Zinvo davetim: vendrix://join/K7WQ3P\nKod: K7WQ3P (24 saat geçerli)", true},
    };
    for (const Row& r : rows) {
        w.type("joinField", r.text);
        EXPECT_EQ(w.find("join")->isEnabled(), r.enabled) << r.text;
    }
    w.click("back");
    EXPECT_EQ(w.view.screen(), "choose");
}

// Every refusal of the backend reaches the user as the window's own text.
TEST_F(PairingPanelTest, EachRefusalOfTheBackendShowsItsText) {
    auto ada = client(), bora = client(), cem = client(), dil = client();
    auto late = client(shortLived_), later = client(shortLived_);
    Window a(*ada), b(*bora), c(*cem), d(*dil), l(*late), lj(*later);
    const QString adaCode = invite(a);
    ASSERT_EQ(adaCode.size(), 6);

    // Gives back the error text, which is empty when joining worked. It clicks haveInvite first,
    // so the window has to stand on the first screen when it is called.
    auto join = [](Window& w, const QString& text) {
        w.click("haveInvite");
        w.type("joinField", text);
        w.find<QLineEdit>("joinField")->returnPressed();  // Return joins even when Katıl is off
        settle(w);
        return w.error();
    };
    // This join has to come before the table: it fills the pair behind adaCode and binds b, which
    // the rows for a full pair and for an already paired user rely on.
    EXPECT_EQ(join(b, "vendrix://join/" + adaCode.toLower()), "");
    EXPECT_EQ(b.view.screen(), "paired");

    // The invitation of d is created while the table is being built, so that window already shows
    // it when its row comes. c appears in three rows, as a refused code leaves it free to try
    // another.
    struct Row {
        const char* name;
        Window& window;
        QString text;
        QString shown;
    } rows[] = {
        {"unknown code", c, "ZZZZZZ", "Bu kod bulunamadı. Linki tekrar kopyalayıp dene."},
        {"pair full", c, adaCode, "Bu davet zaten kullanılmış."},
        {"already paired", b, "QQQQQQ", "Zaten bir çifte bağlısın. Ayarlar'dan ayrılabilirsin."},
        {"own waiting code", d, invite(d), "Bağlanılamadı: Bu senin kendi davet kodun."},
        {"too short, sent anyway", c, "ABC", "Bu kod bulunamadı. Linki tekrar kopyalayıp dene."},
    };
    for (const Row& r : rows) {
        if (r.window.state.step() != PairingController::Step::choose) r.window.click("back");
        // Set directly as well, so that every row starts from the first screen whatever the click
        // on back did.
        r.window.state.setStep(PairingController::Step::choose);
        EXPECT_EQ(join(r.window, r.text), r.shown) << r.name;
        // The error is checked in the controller by the line above, and here in the label, which
        // must be visible and hold the same text.
        EXPECT_TRUE(r.window.shows("error")) << r.name;
        EXPECT_EQ(r.window.text("error"), r.shown) << r.name;
    }

    // An invitation whose day has passed.
    const QString lateCode = invite(l);
    // The lifetime is one second, so two seconds on the backend's clock put the code past its end
    // without waiting.
    ASSERT_TRUE(shortLived_->advanceClock(2));
    EXPECT_EQ(join(lj, lateCode), "Davetin süresi dolmuş. Sevgilinden yeni link iste.");

    // No backend at all: the system's own words after "Bağlanılamadı:".
    CoupleCloud offline(CloudBackend{"http://127.0.0.1:9", QString(CloudConfig::kDefaultKey)},
                        CloudProfile{"pairing-offline."});
    Window o(offline);
    EXPECT_TRUE(join(o, "ABC123").startsWith("Bağlanılamadı: ")) << o.error().toStdString();
}

TEST_F(PairingPanelTest, CreatingCopiesTheMessageAndBothSidesEndPaired) {
    auto ada = client(), bora = client();
    Window a(*ada), b(*bora);
    // Read before the invitation is made, since creating it copies the message by itself and
    // changes this title.
    EXPECT_EQ(a.find("copy")->text(), "Kopyala");
    a.type("name", "  Ada\t");
    const QString code = invite(a);
    EXPECT_EQ(a.view.screen(), "invite");
    EXPECT_EQ(Settings::string("myName"), "Ada") << "stored trimmed";
    EXPECT_EQ(a.text("link"), "vendrix://join/" + code);
    EXPECT_EQ(a.text("codeLine"), "Kod: " + code);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "💞 Zinvo davetim: vendrix://join/" + code + "\nKod: " + code + " (24 saat geçerli)");
    EXPECT_EQ(a.find("copy")->text(), "Kopyalandı ✓");
    EXPECT_FALSE(a.shows("renew")) << "the invitation is fresh";

    b.click("haveInvite");
    b.type("joinName", "Bora");
    b.type("joinField", "vendrix://join/" + code);
    b.click("join");
    // Read before the event loop runs again: the click itself has to change the title and turn the
    // button off, or a second click could start another call.
    EXPECT_EQ(b.find("join")->text(), "Bağlanıyor…");
    EXPECT_FALSE(b.find("join")->isEnabled());
    settle(b);
    EXPECT_EQ(b.view.screen(), "paired");
    EXPECT_EQ(b.text("pairedText"),
              "Artık Ada ile bağlısın. Gönderdiğin her şey onun ekranına düşer.");

    // The inviting side learns of it from the client, with no action here.
    ASSERT_TRUE(runUntil([&] { return a.view.screen() == "paired"; }, 10000));
    EXPECT_EQ(a.text("pairedText"),
              "Artık Bora ile bağlısın. Gönderdiğin her şey onun ekranına düşer.");
    a.click("start");
    // The button reaches the callback given to the view, which counts one request to close.
    EXPECT_EQ(a.closed, 1);
}

TEST_F(PairingPanelTest, AnExpiredInvitationIsRenewedWithANewLinkOnTheClipboard) {
    auto ada = client(shortLived_);
    Window a(*ada);
    const QString first = invite(a);
    // The window reads the expiry against the program's own clock.
    ASSERT_TRUE(ada->inviteExpires());
    // The clock is shared by the whole process. A guard object puts real time back even when an
    // ASSERT leaves the test early, and the virtual time starts one second after the expiry.
    struct Later {
        explicit Later(const QDateTime& start) { RunLoop::useVirtualTime(start); }
        ~Later() { RunLoop::useRealTime(); }
    } later(ada->inviteExpires()->addSecs(1));
    a.state.setError(std::nullopt);  // any change looks at the expiry again
    ASSERT_TRUE(a.shows("renew"));
    EXPECT_EQ(a.find("renew")->text(), "Süresi doldu · Yeni link oluştur");
    a.click("renew");
    // The wait ends as soon as the code on show differs. An empty link would differ too, which is
    // why the length is checked next.
    ASSERT_TRUE(runUntil([&] { return CoupleCloud::code(a.text("link")) != first; }));
    const QString second = CoupleCloud::code(a.text("link"));
    EXPECT_EQ(second.size(), 6);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Kod: " + second + " "));
    EXPECT_EQ(a.find("copy")->text(), "Kopyalandı ✓");
}

TEST_F(PairingPanelTest, TheWindowOpensOnceSkipsAndTakesLinks) {
    auto cloud = client();
    // Both notes are switched on before the window is made, so that their order can be compared as
    // well.
    Settings::set(Storage::key("partnerLeft"), true);
    Settings::set(Storage::key("accountReset"), true);
    PairingPanel::show(std::nullopt, cloud.get());
    QWidget* window = PairingPanel::current();
    ASSERT_TRUE(window);
    PairingView* view = PairingPanel::view();
    EXPECT_EQ(view->screen(), "choose");
    auto* partnerNote = view->findChild<QLabel*>("partnerNote");
    auto* resetNote = view->findChild<QLabel*>("resetNote");
    EXPECT_TRUE(partnerNote->isVisible() && resetNote->isVisible());
    EXPECT_LT(partnerNote->y(), resetNote->y()) << "the partner note first";

    // Showing it again without a link must neither build a second window nor move the one the user
    // has placed.
    const QPoint where = window->pos();
    PairingPanel::show(std::nullopt, cloud.get());
    EXPECT_EQ(PairingPanel::current(), window);
    EXPECT_EQ(view->screen(), "choose");
    EXPECT_EQ(window->pos(), where);

    // With a link, the window already open changes to the join screen and takes the link over
    // unchanged.
    PairingPanel::show(QString("vendrix://join/abc123"), cloud.get());
    EXPECT_EQ(PairingPanel::current(), window);
    EXPECT_EQ(view->screen(), "join");
    EXPECT_EQ(view->findChild<QLineEdit*>("joinField")->text(), "vendrix://join/abc123");

    // Closing by the title bar stores nothing; "Şimdilik geç" ends the prompt.
    window->close();
    // Once closed, the panel has no window, so the next show makes a new one. The pointers taken
    // above are not used from here on.
    EXPECT_FALSE(PairingPanel::current());
    EXPECT_FALSE(Settings::contains("pairingSkipped"));
    PairingPanel::show(QString("ABC123"), cloud.get());
    EXPECT_EQ(PairingPanel::view()->screen(), "join");
    // Skipping belongs to the first screen, and the code given to show has opened the join screen,
    // so the way leads back first.
    PairingPanel::view()->findChild<QAbstractButton*>("back")->click();
    PairingPanel::view()->findChild<QAbstractButton*>("skip")->click();
    EXPECT_FALSE(PairingPanel::current());
    EXPECT_TRUE(Settings::boolean("pairingSkipped"));
}

namespace {

// What of a window's visible text does not fit where it is drawn: a label
// cut short, a field's text or placeholder running past its box, a button
// title wider than the button, a widget reaching outside the window.
QStringList clippedTexts(QWidget* window) {
    QStringList found;
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo goes by the hidden state of the widget and its parents up to the window, so
        // it leaves out the other screens and does not need the window to be on the display.
        if (!w->isVisibleTo(window) || w->width() <= 0) continue;
        const QString name =
            w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
        // A child's position counts from its own parent, so it is mapped to the window before the
        // two are compared.
        const QRect frame(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!inside.contains(frame)) found << name + " outside the window";
        const QFontMetricsF m(w->font());
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const QRect box = l->contentsRect();
            // A wrapped label runs out of height, one on a single line out of width. The
            // allowances of 1 and 0.5 pixels keep rounding from counting as a cut.
            const bool cut = l->wordWrap() ? l->heightForWidth(box.width()) > box.height() + 1
                                           : m.horizontalAdvance(l->text()) > box.width() + 0.5;
            if (cut) found << name + ": " + l->text();
        } else if (auto* f = qobject_cast<QLineEdit*>(w)) {
            // Border, padding and the field's own margin on both sides.
            const double room = f->width() - 2 * (1 + 7 + 2);
            // The placeholder is measured too, as it shows once the field is empty. A field 200
            // wide leaves 200 - 20 = 180 pixels for either text.
            for (const QString& t : {f->text(), f->placeholderText()}) {
                if (m.horizontalAdvance(t) > room) found << name + ": " + t;
            }
        } else if (auto* b = qobject_cast<PanelKit::BigButton*>(w)) {
            // The title shares the button with 26 + 10 pixels in front and 16 more that must stay
            // free: at a width of 200 it may take up to 200 - 16 - 36 = 148.
            if (26 + 10 + m.horizontalAdvance(b->text()) > b->width() - 16)
                found << name + ": " + b->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            // The size hint already includes the space the style wants around the title, so it can
            // be compared with the width directly.
            if (b->sizeHint().width() > b->width()) found << name + ": " + b->text();
        }
    }
    return found;
}

}  // namespace

// Every screen of the pairing window in every language, light and dark, fits
// its texts, also with the notes and the longest refusals on show. With
// $ZINVO_SHOTS_DIR set, a picture of each goes there.
TEST_F(PairingPanelTest, EveryScreenFitsItsTextsInEveryLanguageAndTheme) {
    auto waiting = client(), inviter = client(), paired = client();
    {
        // The three windows end with this block, while their clients keep what was done here:
        // waiting has an open invitation, which gives the invite screen its link, and paired has a
        // partner.
        Window w(*waiting);
        ASSERT_EQ(invite(w).size(), 6);
        Window a(*inviter), b(*paired);
        const QString code = invite(a);
        b.click("haveInvite");
        b.type("joinField", code);
        b.click("join");
        settle(b);
        ASSERT_EQ(b.view.screen(), "paired");
    }
    // An empty or unset variable means that no pictures are saved.
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    const QString previous = Lang::code();
    struct Screen {
        const char* name;
        CoupleCloud* cloud;
        PairingController::Step step;
        const char* setting;  // a note shown on the first screen
        const char* error;
    };
    // The last row asks for the first step and still gets the paired screen, because a client with
    // a partner decides that, not the step. The long texts are refusals and notes, which take the
    // most room.
    const Screen screens[] = {
        {"choose", waiting.get(), PairingController::Step::choose, nullptr, nullptr},
        {"choose-reset", waiting.get(), PairingController::Step::choose, "accountReset", nullptr},
        {"choose-left", waiting.get(), PairingController::Step::choose, "partnerLeft", nullptr},
        {"invite", waiting.get(), PairingController::Step::invite, nullptr,
         "Bu bilgisayarda e-posta programı bulunamadı. Daveti kopyalayıp kendin gönderebilirsin."},
        {"join", waiting.get(), PairingController::Step::join, nullptr,
         "Bu kod bulunamadı. Linki tekrar kopyalayıp dene."},
        {"join-paired-elsewhere", waiting.get(), PairingController::Step::join, nullptr,
         "Zaten bir çifte bağlısın. Ayarlar'dan ayrılabilirsin."},
        {"paired", paired.get(), PairingController::Step::choose, nullptr, nullptr},
    };
    for (const Lang::Language& language : Lang::supported()) {
        // Language and theme are set before the window is made, and every round makes a new one,
        // so no text or colour is left from the round before.
        Lang::setCode(language.code);
        for (const bool dark : {false, true}) {
            PanelThemes::override() = dark ? PanelTheme::dark : PanelTheme::light;
            for (const Screen& s : screens) {
                // The note has to be stored before show, so that the new window finds it; it is
                // removed at the end of the round, or the next screen would show it too.
                if (s.setting) Settings::set(Storage::key(s.setting), true);
                PairingPanel::show(std::nullopt, s.cloud);
                PairingView* view = PairingPanel::view();
                view->controller().setStep(s.step);
                // Translated here, so that the text measured is the one in this round's language.
                if (s.error) view->controller().setError(T(s.error));
                QWidget* window = PairingPanel::current();
                // Waiting layout requests have to run first; otherwise the widgets would be
                // measured at sizes from before the text changed.
                QCoreApplication::processEvents();
                const QString what =
                    QString("%1 %2 %3").arg(language.code, dark ? "dark" : "light", s.name);
                const QStringList clipped = clippedTexts(window);
                EXPECT_TRUE(clipped.isEmpty())
                    << what.toStdString() << ": " << clipped.join(" | ").toStdString();
                if (!shots.isEmpty()) {
                    window->grab().save(
                        QString("%1/pairing-%2-%3-%4.png")
                            .arg(shots, language.code, dark ? "dark" : "light", s.name));
                }
                PairingPanel::close();
                if (s.setting) Settings::remove(Storage::key(s.setting));
            }
        }
    }
    PanelThemes::override().reset();
    Lang::setCode(previous);
}

// "Send by e-mail" with no mail program on the computer says so.
TEST_F(PairingPanelTest, SendingByMailWithoutAMailProgramSaysSo) {
    const QTemporaryDir empty;
    // Only this process's own folders are looked in: none has a mail program.
    struct Lent {
        // The saved value is optional so that a variable that was not set can be told from one
        // that was empty: the first is unset again at the end, the second set back to its empty
        // value.
        const char* name;
        std::optional<QByteArray> saved;
    } lent[] = {{"XDG_DATA_DIRS", {}}, {"XDG_CONFIG_DIRS", {}}};
    for (Lent& l : lent) {
        if (qEnvironmentVariableIsSet(l.name)) l.saved = qgetenv(l.name);
        // Programs are looked up through these folders, so an empty one leaves no mail program to
        // find. It is a temporary folder and must exist until the mail has been tried.
        qputenv(l.name, empty.path().toUtf8());
    }
    auto cloud = client();
    Window w(*cloud);
    const QString code = invite(w);
    const QUrl mail = PairingController::shareTargets(code).front().second;
    // The mail target is expected first in the list. The check stops the test before a web address
    // would be sent and a browser opened.
    ASSERT_EQ(mail.scheme(), "mailto");
    w.view.controller().send(mail);
    EXPECT_EQ(w.error(),
              "Bu bilgisayarda e-posta programı bulunamadı. Daveti kopyalayıp kendin "
              "gönderebilirsin.");
    // The controller's text is compared above; this reads the label, so the user gets to see it.
    EXPECT_TRUE(w.text("error").startsWith("Bu bilgisayarda")) << "shown in the window";
    for (const Lent& l : lent) {
        if (l.saved)
            qputenv(l.name, *l.saved);
        else
            qunsetenv(l.name);
    }
}
