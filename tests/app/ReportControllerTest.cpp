/*
 * Drives a report from the choice of a reason to the row the backend stores, with no window
 * involved. A test makes a client, hands it to the controller, sets reason and detail, submits,
 * and pumps the event loop until the controller's state changes. Success is then checked in the
 * backend's own SQLite file, so what was stored counts and not only what the controller says. The
 * controller gets the client by reference, so the client is declared first and outlives it.
 */
#include "LocalBackend.h"
#include "app/ReportController.h"
#include "app/ReportPanel.h"
#include "cloud/CoupleCloud.h"
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The backend's report rows: kind, reason and excerpt.
QList<QStringList> reportRows(const LocalBackend& backend) {
    QList<QStringList> rows;
    {
        // The inner block destroys the query and the handle before removeDatabase, which needs the
        // named connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reportRows");
        db.setDatabaseName(backend.path("data/backend.sqlite"));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q("SELECT kind, reason, COALESCE(excerpt, '') FROM reports ORDER BY rowid",
                        db);
            while (q.next()) {
                rows << QStringList{q.value(0).toString(), q.value(1).toString(),
                                    q.value(2).toString()};
            }
        }
    }
    QSqlDatabase::removeDatabase("reportRows");
    return rows;
}

// The report window's controller driven without a widget, against a
// backend of its own so the rows are this test's alone.
class ReportControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!LocalBackend::built()) GTEST_SKIP() << "built without the backend";
        ASSERT_TRUE(backend_.start());
    }
    std::unique_ptr<CoupleCloud> client(const QString& url = {}) {
        // The counter numbers the profiles reportController1., reportController2. and so on, so
        // that clients do not share one.
        static int n = 0;
        return std::make_unique<CoupleCloud>(CloudBackend{url.isEmpty() ? backend_.address() : url,
                                                          QString(CloudConfig::kDefaultKey)},
                                             CloudProfile{QString("reportController%1.").arg(++n)});
    }

    LocalBackend backend_;
};

}  // namespace

TEST_F(ReportControllerTest, AReportIsSentOnceWithItsReasonAndExcerptThenTheWindowGoes) {
    auto cloud = client();
    ReportController c(*cloud, "photo", QString("Fotoğraf"));
    int finished = 0;
    QObject::connect(&c, &ReportController::finished, [&] { ++finished; });
    EXPECT_EQ(c.reason(), 0);
    c.setReason(7);  // out of range: ignored
    EXPECT_EQ(c.reason(), 0);
    c.setReason(2);
    c.setDetail("her gün");
    c.submit();
    EXPECT_TRUE(c.sending());
    c.submit();  // a second press while sending does nothing
    ASSERT_TRUE(runUntil([&] { return c.sent().has_value(); }));
    EXPECT_FALSE(c.sending());
    EXPECT_EQ(c.resultText(), "Şikâyetin alındı. Teşekkürler.");
    const QString reason = ReportPanel::reasons()[2] + ": her gün";
    // Comparing the whole list also proves that the second submit stored no second row.
    EXPECT_EQ(reportRows(backend_), (QList<QStringList>{{"photo", reason, "Fotoğraf"}}));
    EXPECT_EQ(finished, 0) << "the thanks stay a moment";
    EXPECT_TRUE(runUntil([&] { return finished == 1; }, 3000));
}

// The reason with its description, and the excerpt, fit what the backends
// store: a description too long is refused before sending, with its room;
// one that fits is sent, and an excerpt heavy with marks is cut to fit.
TEST_F(ReportControllerTest, AReportIsKeptToWhatTheBackendsStore) {
    auto cloud = client();
    // One e with 20 combining marks is 21 UTF-16 units but one visible character. The 300 repeats
    // make 6300 units, and 2048 / 21 gives 97 whole characters, 2037 units; a cut at exactly 2048
    // would leave the last e with only part of its marks.
    const QString marked = "e" + QString(20, QChar(0x0301));
    ReportController c(*cloud, "note", marked.repeated(300));
    c.setReason(3);
    const QString prefix = ReportPanel::reasons()[3] + ": ";
    // A gift is two UTF-16 units, so this many of them pass only if the limit counts code points;
    // counted in units, half as many would already fill it.
    const int room = 2048 - int(prefix.size());
    const QString gift = QString::fromUtf8("🎁");
    c.setDetail(gift.repeated(room + 1));
    EXPECT_EQ(c.resultText(),
              QString("Açıklama çok uzun: en fazla %1 karakter yazabilirsin.").arg(room));
    c.submit();
    EXPECT_FALSE(c.sending()) << "nothing is sent";

    c.setDetail(gift.repeated(room));
    EXPECT_TRUE(c.resultText().isEmpty());
    c.submit();
    ASSERT_TRUE(runUntil([&] { return c.sent().has_value(); }));
    EXPECT_EQ(c.sent(), std::optional<bool>(true));
    const QList<QStringList> rows = reportRows(backend_);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1], prefix + gift.repeated(room));
    EXPECT_EQ(rows[0][2], marked.repeated(2048 / marked.size()));
}

TEST_F(ReportControllerTest, AFailedReportSaysSoAndCanBeTriedAgain) {
    auto offline = client("http://127.0.0.1:9");
    ReportController c(*offline, "general", std::nullopt);
    int finished = 0;
    QObject::connect(&c, &ReportController::finished, [&] { ++finished; });
    EXPECT_EQ(c.resultText(), "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        c.submit();
        EXPECT_TRUE(c.sending());
        // Waits on sending() because sent() may still hold false from the first round.
        ASSERT_TRUE(runUntil([&] { return !c.sending(); }));
        EXPECT_EQ(c.sent(), std::optional<bool>(false));
        EXPECT_EQ(c.resultText(), "Gönderilemedi. İnternet bağlantını kontrol et.");
    }
    // A condition that stays false spends the full 1.5 s, time for an unwanted close to show.
    runUntil([] { return false; }, 1500);
    EXPECT_EQ(finished, 0) << "the window stays for another try";
}
