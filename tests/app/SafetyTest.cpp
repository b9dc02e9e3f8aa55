/*
 * Runs the report window, blocking and account deletion against a real backend, clicking the
 * window's own buttons and answering alerts in code. One backend serves the whole suite while each
 * client gets its own profile, so stored reports add up from test to test. For that reason the
 * blocking test compares with a count taken beforehand, and the first test, which expects exactly
 * one row, has to run before anything else stores a report. Alerts go through a hook that records
 * the message and returns a queued answer, and the terminator hook counts instead of ending the
 * process.
 */
#include "LocalBackend.h"
#include "app/Alert.h"
#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "cloud/CoupleCloud.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The backend's report rows, read from its database.
QList<QStringList> reports(const LocalBackend& backend) {
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reports");
        db.setDatabaseName(backend.path("data/backend.sqlite"));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q("SELECT kind, reason, COALESCE(excerpt, '') FROM reports ORDER BY rowid",
                        db);
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(),
                                    q.value(2).toString()};
        }
    }
    QSqlDatabase::removeDatabase("reports");
    return rows;
}

// A backend for the suite, clients with profiles of their own, and alerts
// answered by the test.
class SafetyTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Both a build without the backend and a failed start leave backend_ null, which SetUp
        // takes as the sign to skip each test.
        if (!LocalBackend::built()) return;
        backend_ = new LocalBackend;
        if (!backend_->start()) {
            delete backend_;
            backend_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
    }
    void SetUp() override {
        if (!backend_) GTEST_SKIP() << "built without the backend";
        Alert::answerer() = [this](const Alert::Dialog& dialog) {
            alerts << dialog.message;
            // With nothing queued the answer is 0, the confirming button, so tests queue a 1 only
            // where they want to cancel.
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        Safety::terminator() = [this] { ++terminated; };
    }
    void TearDown() override {
        // The current panel is shared by the process, so one left open would be found by the next
        // test's child().
        ReportPanel::close();
        Alert::answerer() = nullptr;
    }

    std::unique_ptr<CoupleCloud> client(const QString& url = {}) {
        static int n = 0;
        return std::make_unique<CoupleCloud>(CloudBackend{url.isEmpty() ? backend_->address() : url,
                                                          QString(CloudConfig::kDefaultKey)},
                                             CloudProfile{QString("safety%1.").arg(++n)});
    }
    template <typename T>
    T await(const Task<T>& task) {
        // An ASSERT would not compile here, since it returns without a value.
        EXPECT_TRUE(runUntil([&] { return task.done(); })) << "the call did not end";
        return task.result();
    }
    void await(const Task<void>& task) {
        EXPECT_TRUE(runUntil([&] { return task.done(); })) << "the call did not end";
    }
    // A and B paired through the backend, A the creator.
    void pair(CoupleCloud& a, CoupleCloud& b) {
        const auto code = await(a.createInvite("Ada"));
        ASSERT_TRUE(code.ok());
        ASSERT_TRUE(await(b.join(*code, "Bora")).ok());
        // The creator takes no part in the join, so it needs a refresh to learn that the pair
        // exists. A failed ASSERT in here leaves only this helper, not the calling test.
        await(a.refresh());
        ASSERT_TRUE(a.isPaired() && b.isPaired());
    }
    template <typename W>
    W* child(const char* name) {
        // Looks in whichever panel is current at the call, so a pointer fetched before another
        // show() belongs to the old window.
        return ReportPanel::current() ? ReportPanel::current()->findChild<W*>(name) : nullptr;
    }

    static inline LocalBackend* backend_ = nullptr;
    QStringList alerts;
    QList<int> answers;
    int terminated = 0;
};

}  // namespace

TEST_F(SafetyTest, AReportCarriesReasonDescriptionAndTheWholeExcerptOnce) {
    auto a = client();
    // 300 characters against a quote of 120: the label shows the 100 a's and 20 b's, while the
    // stored row has to hold all 300.
    const QString excerpt = QString(100, 'a') + QString(100, 'b') + QString(100, 'c');
    ReportPanel::show("note", excerpt, a.get());
    ASSERT_TRUE(ReportPanel::current());
    EXPECT_EQ(child<QLabel>("excerpt")->text(), "“" + excerpt.left(120) + "”");

    child<QAbstractButton>("reason3")->click();  // "Diğer"
    // These two spaces follow the separator's own one, which makes the three after the colon in
    // the expected row.
    child<QPlainTextEdit>("detail")->setPlainText("  ");
    auto* send = child<QAbstractButton>("send");
    send->click();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->text(), "Gönderiliyor…");
    send->click();  // a second press while sending does nothing

    auto* result = child<QLabel>("result");
    ASSERT_TRUE(runUntil([&] { return result->isVisible(); }));
    EXPECT_EQ(result->text(), "Şikâyetin alındı. Teşekkürler.");
    EXPECT_EQ(reports(*backend_), (QList<QStringList>{{"note", "Diğer:   ", excerpt}}))
        << "one report; a description of spaces still counts";
    EXPECT_TRUE(runUntil([] { return !ReportPanel::current(); }, 3000)) << "closes 1.2 s later";
}

TEST_F(SafetyTest, AFailedReportSaysSoAndTheWindowStaysForAnotherTry) {
    auto offline = client("http://127.0.0.1:9");
    ReportPanel::show("general", std::nullopt, offline.get());
    EXPECT_FALSE(child<QLabel>("excerpt")) << "no excerpt, no quote";
    child<QAbstractButton>("send")->click();
    auto* result = child<QLabel>("result");
    ASSERT_TRUE(runUntil([&] { return result->isVisible(); }));
    EXPECT_EQ(result->text(), "Gönderilemedi. İnternet bağlantını kontrol et.");
    EXPECT_TRUE(child<QAbstractButton>("send")->isEnabled());
    QWidget* general = ReportPanel::current();
    ASSERT_TRUE(general);

    // A letter's report replaces the open window.
    ReportPanel::show("note", QString("Mektup"), offline.get());
    EXPECT_NE(ReportPanel::current(), general);
    EXPECT_EQ(child<QLabel>("excerpt")->text(), "“Mektup”");
}

TEST_F(SafetyTest, BlockAndLeaveReportsThenLeavesOnlyAfterConfirming) {
    auto a = client(), b = client();
    pair(*a, *b);
    const int before = int(reports(*backend_).size());

    answers = {1};  // "Vazgeç"
    Safety::blockAndLeave(a.get());
    // Nothing is expected to happen, so the wait runs its full 300 ms to let an unwanted request
    // arrive.
    runUntil([] { return false; }, 300);
    EXPECT_TRUE(a->isPaired());
    EXPECT_EQ(reports(*backend_).size(), before);

    answers = {0};
    Safety::blockAndLeave(a.get());
    EXPECT_TRUE(runUntil([&] { return a->status() == CoupleCloud::Status::unpaired(); }));
    const auto rows = reports(*backend_);
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.last().mid(0, 2), (QStringList{"block", "Kullanıcı engelledi"}));
    EXPECT_EQ(alerts, (QStringList{"Engellensin ve çiftten ayrılınsın mı?",
                                   "Engellensin ve çiftten ayrılınsın mı?"}));
}

TEST_F(SafetyTest, DeletingEverythingWipesTheLocalTracesOnlyAfterTheServerAgreed) {
    auto a = client();
    // Creating an invite gives the client a session, so there is an account to delete and
    // something to check after the cancel.
    ASSERT_TRUE(await(a->createInvite("Ada")).ok());
    const QString data = Storage::folder() + "/reminders.json";
    auto leaveTraces = [&] {
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        Settings::set("nightQuiet", false);
        // Forces the settings to disk, so the file found absent at the end was really there
        // before.
        Settings::sync();
    };

    // The server cannot be reached: nothing local goes.
    leaveTraces();
    auto offline = client("http://127.0.0.1:9");
    Safety::deleteEverything(offline.get());
    // The default 0 confirms the first alert; the second is the failure message.
    ASSERT_TRUE(runUntil([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts[1], "Sunucuya ulaşılamadı");
    EXPECT_TRUE(QFile::exists(data));
    EXPECT_TRUE(Settings::contains("nightQuiet"));
    EXPECT_EQ(terminated, 0);

    // Cancelled: nothing happens.
    alerts.clear();
    // Used up by the next alert, so the deletion after it falls back to 0 and goes ahead.
    answers = {1};
    Safety::deleteEverything(a.get());
    runUntil([] { return false; }, 300);
    EXPECT_EQ(alerts, QStringList{"Hesabın ve bütün verilerin silinsin mi?"});
    EXPECT_TRUE(a->session().has_value());

    alerts.clear();
    Safety::deleteEverything(a.get());
    ASSERT_TRUE(runUntil([&] { return terminated == 1; }));
    EXPECT_EQ(alerts, (QStringList{"Hesabın ve bütün verilerin silinsin mi?",
                                   "Hesabın ve verilerin silindi"}));
    EXPECT_FALSE(QFile::exists(data));
    EXPECT_FALSE(QFile::exists(Settings::filePath()));
    EXPECT_FALSE(Settings::contains("nightQuiet"));
    EXPECT_EQ(a->status(), CoupleCloud::Status::unpaired());
}

// Named apart from the fixture, so it runs even without a backend. A detail of one space still
// counts: it follows the separator's own space, giving two after the colon.
TEST(Safety, TheReasonTextAddsADescriptionAsTyped) {
    struct Row {
        const char* reason;
        const char* detail;
        const char* text;
    } rows[] = {{"Diğer", "", "Diğer"},
                {"Diğer", "reklam atıyor", "Diğer: reklam atıyor"},
                {"Taciz ya da tehdit", " ", "Taciz ya da tehdit:  "}};
    for (const Row& r : rows) EXPECT_EQ(Safety::reasonText(r.reason, r.detail), r.text);
}
