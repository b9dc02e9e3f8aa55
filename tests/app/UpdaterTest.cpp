/*
 * Runs the update check against a feed file served by a local backend and looks at the alerts and
 * links that come out. A test writes the feed with serve(), picks the button to press in `answer`,
 * and calls check(), which waits for the check to end. The fixture records each dialog and each
 * opened link. The last tests need no server: they cover the choice of notes, the reading of a
 * feed and the parsing of build numbers.
 */
#include "LocalBackend.h"
#include "app/Alert.h"
#include "app/AppInfo.h"
#include "app/Updater.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QByteArray feed(int build, const QString& url = "https://example.org/zinvo/2.0",
                QJsonObject notes = {}) {
    QJsonObject o{{"build", build}, {"version", "2.0"}, {"url", url}};
    // Without notes the key is left out altogether rather than sent as an empty object.
    if (!notes.isEmpty()) o["notes"] = notes;
    return QJsonDocument(o).toJson();
}

// The feed is served by the local backend from a file each test rewrites;
// alerts and the browser are recorded instead of shown.
class UpdaterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        backend_ = new LocalBackend({"--update-feed", feedFile()});
        if (LocalBackend::built() && !backend_->start()) {
            delete backend_;
            backend_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
        QFile::remove(feedFile());
    }
    static QString feedFile() { return TestEnv::home() + "/version.json"; }

    void SetUp() override {
        if (!backend_) GTEST_SKIP() << "built without the backend";
        Settings::set(Updater::kServerSetting, backend_->address());
        // The time of the last offer is kept in Settings, so one left by an earlier test could
        // silence the automatic offer in this one.
        Settings::remove("updateOfferedAt");
        Alert::answerer() = [this](const Alert::Dialog& dialog) {
            alerts << dialog;
            // The index of the pressed button: 0 is "İndir" and 1 is "Sonra". It is read when the
            // alert comes up, so a test sets it before check().
            return answer;
        };
        Updater::opener() = [this](const QUrl& url) { opened << url; };
    }
    void TearDown() override {
        Alert::answerer() = nullptr;
        Settings::remove(Updater::kServerSetting);
    }

    void serve(const QByteArray& body) {
        QFile file(feedFile());
        // A failed ASSERT in a helper only leaves the helper: the test is marked as failed, but
        // its body goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
    }
    void check(bool manual) {
        // The task is kept in a local until it is done, while runUntil() keeps the loop turning
        // for the network reply.
        const Task<void> task = Updater::check(manual);
        ASSERT_TRUE(runUntil([&] { return task.done(); })) << "the check did not end";
    }

    static inline LocalBackend* backend_ = nullptr;
    QList<Alert::Dialog> alerts;
    QList<QUrl> opened;
    int answer = 0;
};

const QString kUnreachable = "Güncelleme bilgisine ulaşılamadı. İnternet bağlantını kontrol et.";

}  // namespace

TEST_F(UpdaterTest, AManualCheckEndsInTheAlertForEachFeed) {
    // The feeds are built around the running build, so the rows hold for any version of the app.
    const int mine = AppInfo::build();
    const QString upToDate = T("Zinvo güncel (%@).", AppInfo::version());
    // The rows with a bad link all offer mine + 1. Such a build would be offered, as the first row
    // shows, so it is the link alone that turns them into a failure.
    struct Row {
        const char* name;
        QByteArray body;  // empty: no feed at all (404)
        QString message;
    } rows[] = {
        {"newer build", feed(mine + 1), "Yeni Zinvo sürümü var: 2.0"},
        {"same build", feed(mine), upToDate},
        {"older build", feed(mine - 1), upToDate},
        {"build as text", R"({"build": "9999", "version": "2.0", "url": "https://example.org"})",
         kUnreachable},
        {"fractional build", R"({"build": 9999.5, "version": "2.0", "url": "https://example.org"})",
         kUnreachable},
        {"no version", R"({"build": 9999, "url": "https://example.org"})", kUnreachable},
        {"not JSON", "<html>maintenance</html>", kUnreachable},
        {"a bare value", "9999", kUnreachable},
        {"link to a file", feed(mine + 1, "file:///etc/passwd"), kUnreachable},
        {"link to a script", feed(mine + 1, "javascript:alert(1)"), kUnreachable},
        {"link to a program", feed(mine + 1, "/usr/bin/xterm"), kUnreachable},
        {"link without a host", feed(mine + 1, "https:///zinvo"), kUnreachable},
        {"no feed: 404", QByteArray(), kUnreachable},
    };
    for (const Row& r : rows) {
        // Cleared for each row, so that the size of 1 below counts this row's alert alone.
        alerts.clear();
        if (r.body.isEmpty()) {
            QFile::remove(feedFile());
        } else {
            serve(r.body);
        }
        answer = 1;  // "Sonra"
        check(true);
        ASSERT_EQ(alerts.size(), 1) << r.name;
        EXPECT_EQ(alerts[0].message, r.message) << r.name;
    }
    EXPECT_TRUE(opened.isEmpty()) << "only İndir opens a link";
}

TEST_F(UpdaterTest, TheOfferCarriesTheNotesAndIndirOpensTheLink) {
    // Plain http is accepted as well as https. Nothing connects to this address, because the
    // opener only records it.
    serve(feed(AppInfo::build() + 1, "http://127.0.0.1:9/zinvo.AppImage",
               {{"tr", "Yeni oyunlar"}, {"en", "New games"}}));
    answer = 0;  // "İndir"
    check(true);
    ASSERT_EQ(alerts.size(), 1);
    // The order matters: it gives the indexes in `answer` their meaning.
    EXPECT_EQ(alerts[0].buttons, (QStringList{"İndir", "Sonra"}));
    // The Turkish notes are picked from the two, followed by an empty line and the fixed
    // instructions.
    EXPECT_EQ(alerts[0].informative,
              "Yeni oyunlar\n\nİndirip Uygulamalar klasöründeki Zinvo'nun yerine koy. Eşleşmen ve "
              "verilerin olduğu gibi kalır.");
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://127.0.0.1:9/zinvo.AppImage")});
}

TEST_F(UpdaterTest, AutomaticChecksOfferOncePerTwentyHoursAndStayQuietOtherwise) {
    // The gap between offers is measured on the clock this replaces, so hours pass through
    // advance() without waiting.
    VirtualTime vt;
    answer = 1;
    serve(feed(AppInfo::build()));
    check(false);
    serve("broken");
    check(false);
    EXPECT_TRUE(alerts.isEmpty()) << "up to date and failures are silent";

    serve(feed(AppInfo::build() + 1));
    check(false);
    EXPECT_EQ(alerts.size(), 1) << "the first automatic offer";
    RunLoop::advance(Updater::kIntervalSeconds);
    check(false);
    EXPECT_EQ(alerts.size(), 1) << "6 h later: not again";
    check(true);
    EXPECT_EQ(alerts.size(), 2) << "a manual check still offers";
    // 6 h have passed already, so this adds 14 h and lands exactly on the 20 h limit, which still
    // counts as too soon.
    RunLoop::advance(Updater::kOfferGapSeconds - Updater::kIntervalSeconds);
    check(false);
    EXPECT_EQ(alerts.size(), 2) << "exactly 20 h later: not yet";
    RunLoop::advance(1);
    check(false);
    // This also shows that the manual offer at 6 h did not restart the gap. Counted from there
    // only 14 h and 1 s would have passed, and the count would have stayed at 2.
    EXPECT_EQ(alerts.size(), 3) << "more than 20 h later";
}

TEST(UpdaterFeed, NotesFollowTheLanguageThenEnglish) {
    Updater::Feed withBoth;
    withBoth.notes = QMap<QString, QString>{{"tr", "Türkçe"}, {"en", "English"}};
    Updater::Feed onlyTurkish;
    onlyTurkish.notes = QMap<QString, QString>{{"tr", "Türkçe"}};
    Updater::Feed none{};
    struct Row {
        const char* name;
        // A reference, so the feeds above have to outlive the rows.
        const Updater::Feed& feed;
        QString code;
        // English is the only fallback. With just Turkish notes, a request for English gets
        // nothing rather than text in another language.
        std::optional<QString> notes;
    } rows[] = {
        {"own language", withBoth, "tr", "Türkçe"},
        {"no entry: English", withBoth, "de", "English"},
        {"only Turkish, English asked", onlyTurkish, "en", std::nullopt},
        {"no notes", none, "tr", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(Updater::notes(r.feed, r.code), r.notes) << r.name;

    // Bad notes do not spoil the feed: the rest is still read, so the update can be offered
    // without them.
    const auto mixed = Updater::read(
        200, R"({"build": 3, "version": "3", "url": "https://x.org", "notes": {"tr": 1}})");
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->notes) << "notes that are not all text are no notes";
    // The body is a valid feed, so only the status can be the reason for the refusal.
    EXPECT_FALSE(Updater::read(500, feed(3))) << "any status but 200 fails";
}

TEST(AppInfo, BuildNumbersReadAsDecimalIntegers) {
    // Text that is not wholly a decimal integer gives 0, and so does a number too large for an
    // int: 99999999999 is beyond 2147483647. A leading sign is accepted, a leading blank is not.
    struct Row {
        const char* text;
        int build;
    } rows[] = {{"42", 42}, {"+7", 7},  {"-3", -3}, {"", 0},
                {"1.5", 0}, {"12a", 0}, {" 4", 0},  {"99999999999", 0}};
    for (const Row& r : rows) EXPECT_EQ(AppInfo::parseBuild(r.text), r.build) << r.text;
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(AppInfo::version()).hasMatch())
        << AppInfo::version().toStdString();
}
