/*
 * Covers parts of the cloud client that need no server: payload and date parsing, the saved
 * session file, error texts, and the addresses built from the settings. Several tests are tables
 * of input and expected value. Storage::prefix(), the language and the base address setting are
 * global, so a test that changes one puts it back, and the session tests run in a fixture that
 * clears the files under both prefixes they use.
 */
#include "cloud/CloudBackend.h"
#include "cloud/CloudCore.h"
#include "cloud/CoupleCloud.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QJsonObject object(const char* json) {
    // Text that does not parse gives an empty object, not an error, so a typo in a row shows up as
    // a failed comparison.
    return QJsonDocument::fromJson(json).object();
}

// Each row is checked both ways: the payload must write exactly this JSON, and the JSON must read
// back as the same payload. Exact equality means an unset field may not appear as null, so the
// empty payload gives {}.
TEST(CloudPayload, EncodesOnlyPresentFieldsAndReadsThemBack) {
    CloudPayload full;
    full.text = "merhaba";
    full.strokes = QList<Stroke>{{{{1, 2}, {3.5, 4}}, {0, 0.25}}};
    full.canvas = QSizeF(320, 240);
    full.minutes = 12.5;
    full.lines = QList<GameLine>{{{{5, 6}}}};
    full.ref = "ABC";
    full.seconds = 3;

    struct Row {
        const char* name;
        CloudPayload payload;
        const char* json;
    } rows[] = {
        {"empty", {}, "{}"},
        {"text only", {.text = "hi"}, R"({"text":"hi"})"},
        {"canvas width then height", {.canvas = QSizeF(320, 240)}, R"({"canvas":[320,240]})"},
        {"every field", full,
         R"({"text":"merhaba","strokes":[{"points":[[1,2],[3.5,4]],"times":[0,0.25]}],
             "canvas":[320,240],"minutes":12.5,"lines":[{"points":[[5,6]]}],"ref":"ABC","seconds":3})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.payload.toJson(), object(row.json));
        EXPECT_EQ(CloudPayload::fromJson(object(row.json)), row.payload);
    }
}

// A null or unknown key costs nothing, but one field of the wrong type gives no payload at all,
// not one with that field missing: with minutes as the text "5" the valid text "a" is lost too.
TEST(CloudPayload, NullIsAbsentButAWrongTypeFailsTheWhole) {
    struct Row {
        const char* name;
        const char* json;
        std::optional<CloudPayload> expected;
    } rows[] = {
        {"null minutes keeps the rest", R"({"text":"a","minutes":null})",
         CloudPayload{.text = "a"}},
        {"unknown keys ignored", R"({"ref":"r","extra":[1]})", CloudPayload{.ref = "r"}},
        {"minutes as text", R"({"text":"a","minutes":"5"})", std::nullopt},
        {"canvas of three numbers", R"({"canvas":[1,2,3]})", std::nullopt},
        {"stroke without times", R"({"strokes":[{"points":[[1,2]]}]})", std::nullopt},
        {"text as number", R"({"text":5})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudPayload::fromJson(object(row.json)), row.expected);
    }
    EXPECT_EQ(CloudPayload::fromJson(QJsonValue("text")), std::nullopt);
}

class CloudSessionFile : public ::testing::Test {
  protected:
    void SetUp() override { Storage::prefix() = ""; }
    // Clears the files of both prefixes, since a test may fail while "test." is still set; the
    // prefix is left empty for the tests that follow.
    void TearDown() override {
        SessionStore::clear();
        Storage::prefix() = "test.";
        SessionStore::clear();
        Storage::prefix() = "";
    }
    static mode_t mode(const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        // Keeps the permission bits with setuid, setgid and sticky, and drops the file type, so
        // the result compares directly with 0600.
        return st.st_mode & 07777;
    }
    // An eighth of a second is exact both in binary and in milliseconds, so the expiry can be
    // compared for equality after a save and a load.
    const CloudSession session{"access", "refresh", "USER", Json::toDate(794000000.125)};
};

TEST_F(CloudSessionFile, SavedSessionLoadsEqualWithItsFractionOfASecond) {
    SessionStore::save(session);
    EXPECT_EQ(SessionStore::load(), session);
    const QString path = QDir(Storage::folder()).filePath("session.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.keys(), (QStringList{"accessToken", "expiresAt", "refreshToken", "userID"}));
    EXPECT_DOUBLE_EQ(stored.value("expiresAt").toDouble(), 794000000.125);
}

TEST_F(CloudSessionFile, FilesThatDoNotDecodeLoadAsNothing) {
    // In order: an expiry written as a date text, no userID, a number for refreshToken, text that
    // is not JSON, and a list instead of an object. Each must read as no session at all rather
    // than a partly filled one.
    const char* files[] = {
        R"({"accessToken":"a","refreshToken":"r","userID":"u","expiresAt":"2026-03-02T10:00:00Z"})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1})",
        R"({"accessToken":"a","refreshToken":5,"userID":"u","expiresAt":1})",
        "not json",
        "[]",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        QFile file(SessionStore::file("session"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(SessionStore::load(), std::nullopt);
    }
}

TEST_F(CloudSessionFile, TheProfilePrefixNamesTheFile) {
    Storage::prefix() = "test.";
    SessionStore::save(session);
    EXPECT_TRUE(QFileInfo::exists(Storage::folder() + "/test.session.json"));
    EXPECT_FALSE(QFileInfo::exists(Storage::folder() + "/session.json"));
    Storage::prefix() = "";
    // The session saved under "test." must not be visible once the prefix is empty, or two
    // profiles in one folder would share a sign-in.
    EXPECT_EQ(SessionStore::load(), std::nullopt);
    SessionStore::save(session);
    EXPECT_TRUE(QFileInfo::exists(Storage::folder() + "/session.json"));
}

TEST_F(CloudSessionFile, IsOwnerOnlyWhateverTheUmaskAndTheOldFileWere) {
    const QString path = SessionStore::file("session");
    QFile old(path);
    // An old file readable by others is put in place first and the umask is cleared, so neither
    // can bring about the 0600 checked below: the save has to set the mode itself. The umask
    // belongs to the whole process and is restored straight after.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{}");
    old.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);

    const mode_t previous = ::umask(0);
    SessionStore::save(session);
    ::umask(previous);

    EXPECT_EQ(mode(path), mode_t(0600));
    EXPECT_EQ(SessionStore::load(), session);
    // Written through a temporary file that was renamed: nothing left over.
    EXPECT_EQ(QDir(Storage::folder()).entryList({"session.json*"}, QDir::Files),
              QStringList{"session.json"});
}

TEST_F(CloudSessionFile, ClearWithoutAFileDoesNothing) {
    SessionStore::clear();
    SessionStore::clear();
    EXPECT_FALSE(QFileInfo::exists(SessionStore::file("session")));
}

// description() is what a window shows and text() is the cause as received. The rows check that
// connection, sign-in and parse details stay out of the shown text, and that even the client's own
// Turkish message appears in the chosen language.
TEST(CloudError, AWindowGetsTheProgramsOwnTextsAndNeverThePlatforms) {
    // In English, so that an untranslated text would show.
    const QString previous = Lang::code();
    Lang::setCode("en");
    const struct {
        const char* name;
        CloudError error;
        const char* shown;
    } rows[] = {
        {"refused connection", CloudError::transport("Connection refused"),
         "The server could not be reached"},
        {"refused sign-in", CloudError::authRejected(R"({"error":"invalid_grant"})"),
         "Could not sign in"},
        {"unreadable answer", CloudError::json("illegal value"), "Unexpected response"},
        {"the client's own text", CloudError::server("Beklenmeyen yanıt"), "Unexpected response"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.error.description(), row.shown);
        EXPECT_NE(row.error.text(), row.shown) << "the cause itself stays for the log";
    }
    Lang::setCode(previous);
}

// An https base gives wss and an http base gives ws, with the host and a given port kept. KEY in
// the expected text stands for the key and is filled in before comparing.
TEST(CloudConfig, RealtimeAddressFollowsTheBaseScheme) {
    const QString key = "zinvo_local_pk_DevelopmentOnlyKeyForLoopback01";
    struct Row {
        const char* base;
        const char* expected;
    } rows[] = {
        {"https://abc.example.co",
         "wss://abc.example.co/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
        // A server of one's own on another port is reached there.
        {"https://10.0.0.1:8741", "wss://10.0.0.1:8741/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
        // The local backend: plain websocket on the base's own port.
        {"http://127.0.0.1:8741", "ws://127.0.0.1:8741/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
        {"http://localhost", "ws://localhost/realtime/v1/websocket?apikey=KEY&vsn=1.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        EXPECT_EQ(CloudConfig::realtime(row.base, key).toString(QUrl::FullyEncoded),
                  QString(row.expected).replace("KEY", key));
    }
    // A key from the settings cannot add query parameters.
    EXPECT_EQ(CloudConfig::realtime("http://h:1", "a&b=c").query(QUrl::FullyEncoded),
              "apikey=a%26b%3Dc&vsn=1.0.0");
}

// The code goes into the link as typed, spaces and case included. The base address loses its
// trailing slash when read, so a path that begins with a slash can be appended to it.
TEST(CloudConfig, DefaultsReachTheLocalBackendAndInviteLinksKeepTheCode) {
    EXPECT_EQ(CloudConfig::url(), "http://127.0.0.1:8741");
    EXPECT_EQ(CloudConfig::key().size(), 46);
    EXPECT_EQ(CloudConfig::inviteLink(" abC-1 "), "vendrix://join/ abC-1 ");
    // Read when asked, not remembered from an earlier test: a client made
    // after the setting changed talks to the new address.
    Settings::set(CloudConfig::kURLSetting, "http://h:1/");
    EXPECT_EQ(CloudConfig::url(), "http://h:1");
    EXPECT_EQ(CloudBackend::configured().url, "http://h:1");
    Settings::remove(CloudConfig::kURLSetting);
    EXPECT_EQ(CloudConfig::url(), "http://127.0.0.1:8741");
}

TEST(CloudConfig, PercentEncodedValuesStayInsideTheirSegment) {
    // Reserved characters such as &, / and # must be escaped, or a value could end its segment or
    // begin a new parameter. Letters, digits and hyphens stay as they are, so an id is unchanged.
    EXPECT_EQ(percentEncoded("a b&c=d/e?f#g"), "a%20b%26c%3Dd%2Fe%3Ff%23g");
    EXPECT_EQ(percentEncoded("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
              "6F9619FF-8B86-D011-B42D-00C04FC964FF");
}

// A text counts with the T, a time and a zone. The offset is taken off, so 13:00:00.250+03:00 is
// 10:00:00.250 UTC, and 09:30 at -00:30 is 10:00. Digits past the milliseconds are dropped:
// .123456 becomes 123. A day that does not exist, February 30, is refused rather than rolled over
// into March.
TEST(CloudDates, ParseDateReadsInternetDateTimesOnly) {
    const QDateTime base(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    struct Row {
        const char* text;
        std::optional<QDateTime> expected;
    } rows[] = {
        {"2026-03-02T10:00:00Z", base},
        {"2026-03-02T13:00:00.250+03:00", base.addMSecs(250)},
        {"2026-03-02T09:30:00.123456-00:30", base.addMSecs(123)},
        {"2026-03-02", std::nullopt},
        {"2026-03-02T10:00:00", std::nullopt},
        {"2026-03-02 10:00:00Z", std::nullopt},
        {"2026-02-30T10:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CoupleCloud::parseDate(row.text), row.expected);
    }
}

}  // namespace
