/*
 * Drives PairingController through creating, renewing and joining invitations, against one backend
 * started for the whole suite. A test makes a client for each person, puts a controller on it and
 * starts a call; settle then runs the event loop until the controller is no longer busy, and the
 * result is read from the controller. Settings and the clipboard are shared by the controllers of
 * a test, because they belong to the process and not to a client.
 */
#include "LocalBackend.h"
#include "app/PairingController.h"
#include "cloud/CoupleCloud.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The pairing window's controller driven as its view would, against a real
// backend, with no widget at all.
class PairingControllerTest : public ::testing::Test {
  protected:
    // The pointer stays null when the backend was not built or does not start, and SetUp skips the
    // fixture's tests on that.
    static void SetUpTestSuite() {
        if (!LocalBackend::built()) return;
        backend_ = new LocalBackend;
        if (!backend_->start()) TearDownTestSuite();
    }
    // After a failed start this runs early and then once more from the framework; the null pointer
    // makes the second delete do nothing.
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
    }
    void SetUp() override {
        if (!backend_) GTEST_SKIP() << "built without the backend";
        // These two outlive a test and its clients, so a name or a skip left by the test before
        // would change how a controller starts.
        for (const char* key : {"myName", "pairingSkipped"}) Settings::remove(key);
    }

    // The counter gives every client a profile of its own, pairingController1. and then
    // pairingController2., so that two people can live in one process. An empty address means the
    // suite's backend.
    std::unique_ptr<CoupleCloud> client(const QString& url = {}) {
        static int n = 0;
        return std::make_unique<CoupleCloud>(
            CloudBackend{url.isEmpty() ? backend_->address() : url,
                         QString(CloudConfig::kDefaultKey)},
            CloudProfile{QString("pairingController%1.").arg(++n)});
    }
    // ASSERT_TRUE leaves just this helper: a call that does not end is recorded as a failure, but
    // the calling test goes on.
    static void settle(PairingController& c) {
        ASSERT_TRUE(runUntil([&] { return !c.busy(); })) << "the call did not end";
    }
    // Since settle cannot stop the caller, tests check that the code has six characters before
    // they build on it.
    static QString invite(PairingController& c) {
        c.createInvite();
        settle(c);
        return c.code();
    }

    static inline LocalBackend* backend_ = nullptr;
};

}  // namespace

TEST_F(PairingControllerTest, AnInvitationIsCreatedCopiedJoinedAndBothSidesEndPaired) {
    auto ada = client(), bora = client();
    PairingController a(*ada), b(*bora);
    int changes = 0;
    QObject::connect(&a, &PairingController::changed, [&] { ++changes; });

    a.setName("  Ada\t");
    a.createInvite();
    // The flag has to be up as soon as createInvite returns; settle waits for it to drop and would
    // otherwise end before the answer came.
    EXPECT_TRUE(a.busy());
    settle(a);
    const QString code = a.code();
    ASSERT_EQ(code.size(), 6) << a.error().value_or("").toStdString();
    EXPECT_EQ(a.screen(), "invite");
    EXPECT_FALSE(a.error());
    EXPECT_TRUE(a.copied());
    EXPECT_EQ(a.link(), "vendrix://join/" + code);
    EXPECT_FALSE(a.expired()) << "the invitation is fresh";
    EXPECT_EQ(Settings::string("myName"), "Ada") << "stored trimmed";
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "💞 Zinvo davetim: vendrix://join/" + code + "\nKod: " + code + " (24 saat geçerli)");
    EXPECT_GT(changes, 0);

    // Reopened while the invitation waits: that invitation again.
    PairingController reopened(*ada);
    // A new controller starts on the choice even though its client has an invitation; it is
    // opened() that finds it and changes the screen.
    EXPECT_EQ(reopened.screen(), "choose");
    reopened.opened();
    EXPECT_EQ(reopened.screen(), "invite");
    EXPECT_EQ(reopened.code(), code);

    b.haveInvite();
    EXPECT_EQ(b.screen(), "join");
    EXPECT_FALSE(b.canJoin());
    // The pasted message holds the code twice, in lower case in the link and as issued after it,
    // and joining has to be possible from the text as a whole.
    b.typeJoinText("💞 Zinvo davetim: vendrix://join/" + code.toLower() + "\nKod: " + code);
    EXPECT_TRUE(b.canJoin());
    b.setName("Bora");
    b.joinNow();
    EXPECT_TRUE(b.busy());
    EXPECT_FALSE(b.canJoin()) << "no second call while one runs";
    settle(b);
    EXPECT_FALSE(b.error()) << b.error().value_or("").toStdString();
    EXPECT_EQ(b.screen(), "paired");
    EXPECT_EQ(b.partnerName(), std::optional<QString>("Ada"));

    // The inviting side learns of it from the client.
    ASSERT_TRUE(runUntil([&] { return a.screen() == "paired"; }, 10000));
    EXPECT_EQ(a.partnerName(), std::optional<QString>("Bora"));
}

// Names are kept to what the backends store: a longer one typed is cut with
// a note, and one stored before the limit still pairs.
TEST_F(PairingControllerTest, ANameLongerThanTheBackendsTakeIsCut) {
    auto ada = client(), bora = client();
    // This character takes two UTF-16 units, so 100 of them make a QString of size 200. The limit
    // counts characters, and a cut by size() would keep just 50.
    const QString gift = QString::fromUtf8("🎁");
    // Stored past setName, as a name saved without the limit would be. The constructor cuts it
    // from 150 to 100 without an error, since nobody has typed anything.
    Settings::set("myName", gift.repeated(150));
    PairingController a(*ada), b(*bora);
    EXPECT_EQ(a.name(), gift.repeated(100));
    EXPECT_FALSE(a.error());

    // One visible letter made of two code points. After 99 letters it would end at 101, one over
    // the limit; cutting at 100 would leave a bare e, so the letter goes as a whole and 99 remain.
    const QString accent = QString::fromUtf8("e\u0301");
    const struct {
        const char* name;
        QString typed;
        QString kept;
    } rows[] = {
        {"at the limit", QString(100, 'a'), QString(100, 'a')},
        {"one letter over", QString(101, 'a'), QString(100, 'a')},
        {"emoji pasted", gift.repeated(101), gift.repeated(100)},
        {"an accent is never split off", QString(99, 'a') + accent, QString(99, 'a')},
    };
    for (const auto& row : rows) {
        b.setName(row.typed);
        EXPECT_EQ(b.name(), row.kept) << row.name;
        // The note is due exactly when something was cut, so a name of 100 passes without one.
        EXPECT_EQ(b.error().has_value(), row.kept != row.typed) << row.name;
    }
    b.setName("Bora");
    EXPECT_FALSE(b.error()) << "the note goes once the name fits";

    const QString code = invite(a);
    ASSERT_EQ(code.size(), 6) << a.error().value_or("").toStdString();
    b.setJoinText(code);
    b.joinNow();
    settle(b);
    // The partner receives the 100 characters the controller kept, not the 150 still put into the
    // settings above.
    EXPECT_EQ(b.partnerName(), std::optional<QString>(gift.repeated(100)));
}

TEST_F(PairingControllerTest, ARenewedInvitationReplacesTheCodeOnTheClipboard) {
    auto ada = client();
    PairingController a(*ada);
    const QString first = invite(a);
    ASSERT_EQ(first.size(), 6);
    // Creating the invitation has already set this flag. It is cleared so that the wait below ends
    // on the copy made by the renewal and not on the first one.
    a.setCopied(false);
    a.renew();
    // An error ends the wait as well, so a refused renewal fails with its own text rather than by
    // running out of time.
    ASSERT_TRUE(runUntil([&] { return a.copied() || a.error(); }));
    EXPECT_FALSE(a.error()) << a.error().value_or("").toStdString();
    const QString second = a.code();
    EXPECT_EQ(second.size(), 6);
    EXPECT_NE(second, first);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Kod: " + second + " "));
}

// Each refusal ends the call with the window's own text and leaves the
// join screen up for another try.
TEST_F(PairingControllerTest, EachRefusalEndsTheCallWithItsText) {
    auto own = client();
    PairingController o(*own);
    // The invitation stays open, so the second row can enter it on the same controller and be
    // refused as its own.
    const QString ownCode = invite(o);
    ASSERT_EQ(ownCode.size(), 6);
    auto stranger = client(), offline = client("http://127.0.0.1:9");
    PairingController s(*stranger), off(*offline);

    struct Row {
        const char* name;
        PairingController& controller;
        QString text;
        QString shown;  // empty: only its opening is known
    } rows[] = {
        {"unknown code", s, "ZZZZZZ", "Bu kod bulunamadı. Linki tekrar kopyalayıp dene."},
        {"own waiting code", o, ownCode, "Bağlanılamadı: Bu senin kendi davet kodun."},
        {"no backend", off, "ABC123", ""},
    };
    for (const Row& r : rows) {
        r.controller.haveInvite();
        r.controller.typeJoinText(r.text);
        r.controller.joinNow();
        settle(r.controller);
        const QString error = r.controller.error().value_or(QString());
        // What follows the opening depends on the system, so just the fixed start is compared.
        if (r.shown.isEmpty()) {
            EXPECT_TRUE(error.startsWith("Bağlanılamadı: "))
                << r.name << ": " << error.toStdString();
        } else {
            EXPECT_EQ(error, r.shown) << r.name;
        }
        EXPECT_EQ(r.controller.screen(), "join") << r.name;
        EXPECT_TRUE(r.controller.canJoin()) << r.name << ": another try";
        // Visiting the join screen again must clear the old refusal, or it would stand beside a
        // code not yet tried.
        r.controller.haveInvite();
        EXPECT_FALSE(r.controller.error()) << r.name << ": cleared on the next visit";
    }

    // Creating with no backend says so too, and ends the call.
    off.back();
    off.createInvite();
    settle(off);
    EXPECT_TRUE(off.error().value_or("").startsWith("Bağlanılamadı: "));
    // A failed call leaves the controller on the screen it was started from; the invite screen
    // would have no code to show.
    EXPECT_EQ(off.screen(), "choose");
}

TEST_F(PairingControllerTest, ALinkFromOutsideOpensJoiningAndSkippingIsRemembered) {
    auto cloud = client();
    Settings::set("myName", "Ada");
    PairingController c(*cloud);
    EXPECT_EQ(c.name(), "Ada") << "starts as the stored name";
    // A link from outside goes straight to the join screen. It is kept as given, and its lower
    // case code is already enough to join.
    c.prefill("vendrix://join/abc123");
    EXPECT_EQ(c.screen(), "join");
    EXPECT_EQ(c.joinText(), "vendrix://join/abc123");
    EXPECT_TRUE(c.canJoin());
    c.back();
    EXPECT_EQ(c.screen(), "choose");
    // Going back is not skipping: the key does not even exist until skip() stores it.
    EXPECT_FALSE(Settings::contains("pairingSkipped"));
    c.skip();
    EXPECT_TRUE(Settings::boolean("pairingSkipped"));

    Settings::set(Storage::key("partnerLeft"), true);
    EXPECT_TRUE(PairingController::partnerLeft());
    // Removed by hand, because SetUp in this fixture clears the name and the skip flag but not
    // this key. The check after it also shows that the setting is read anew on each call.
    Settings::remove(Storage::key("partnerLeft"));
    EXPECT_FALSE(PairingController::partnerLeft());
}

TEST(PairingController, ShareTargetsCarryTheWholeMessageAndNamesAreTrimmedOfBlanksOnly) {
    const auto targets = PairingController::shareTargets("ABC123");
    ASSERT_EQ(targets.size(), 3);
    const QString message = "💞 Zinvo davetim: vendrix://join/ABC123\nKod: ABC123 (24 saat geçerli)";
    for (const auto& [title, url] : targets) {
        EXPECT_TRUE(url.scheme() == "mailto" || url.scheme() == "https") << title.toStdString();
        // The mail target carries the message in body, the web ones in text. Full decoding brings
        // back the line break and the emoji, so the comparison covers the escaping too.
        const QUrlQuery query(url);
        const QString text = query.hasQueryItem("body")
                                 ? query.queryItemValue("body", QUrl::FullyDecoded)
                                 : query.queryItemValue("text", QUrl::FullyDecoded);
        EXPECT_EQ(text, message) << title.toStdString();
    }
    EXPECT_EQ(PairingController::trimmedName(" \tAda Nur \t"), "Ada Nur");
    EXPECT_EQ(PairingController::trimmedName("   "), "");
    // QString::trimmed would take the line breaks as well; here just blanks and tabs at the ends
    // go.
    EXPECT_EQ(PairingController::trimmedName("\nAda\n"), "\nAda\n") << "line breaks stay";
}
