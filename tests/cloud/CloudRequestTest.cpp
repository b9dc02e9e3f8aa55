// Requests and authentication against the real backend, seen on the wire.
#include "CloudHarness.h"

#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/stat.h>

using namespace cloudtest;

namespace {

// Sends requests through the client and compares the proxy's record of them with what the caller
// gets back. Some tests let the real backend answer; others install a canned answer for one path
// and let the rest, sign-up included, pass through. Most tables run on the fixture's client and so
// share its session from row to row, while the sign-in and wrong-key tests build a client per
// round. Tests that count requests first obtain a session and clear the record, because a client
// without one signs up before its first request.
class CloudRequests : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({}); }
    static void TearDownTestSuite() { stopBackend(); }

    // A session of a user made directly against the backend, as the client
    // would have stored it.
    CloudSession storedSession(const QString& access = {}) {
        // Made at the backend's own address, so this sign-up never appears in the proxy's record.
        const DirectSession user = signUpDirectly(backendAddress());
        // A replaced access token still comes with a working refresh token, so a 401 can be cured
        // by renewal. The 3600 s keep the session from being renewed before the first request.
        return {access.isEmpty() ? user.access : access, user.refresh, user.userID,
                RunLoop::now().addSecs(3600)};
    }
};

TEST_F(CloudRequests, FreshProfileSignsUpWithAnEmptyBodyAndReachesUnpaired) {
    cloud->start();
    // The client begins as offline, so leaving that status marks the end of the first exchange.
    ASSERT_TRUE(waitUntil([&] { return cloud->status() != CoupleCloud::Status::offline(); }));
    EXPECT_EQ(cloud->status(), CoupleCloud::Status::unpaired());

    // Only the first two requests are examined; more may follow them.
    ASSERT_GE(proxy->seen().size(), 2);
    const Seen signUp = proxy->seen()[0];
    EXPECT_EQ(signUp.method, "POST");
    EXPECT_EQ(signUp.target, "/auth/v1/signup");
    EXPECT_EQ(signUp.body, "{}");
    EXPECT_FALSE(signUp.has("Authorization"));
    EXPECT_EQ(signUp.header("apikey"), kKey.toUtf8());
    EXPECT_EQ(signUp.header("Content-Type"), "application/json");

    const QString path = SessionStore::file("session");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // file was written in.
    EXPECT_EQ(stored.keys(), (QStringList{"accessToken", "expiresAt", "refreshToken", "userID"}));
    // The expected id is read from the answer recorded on the wire, which ties the stored session
    // to this very sign-up.
    EXPECT_EQ(
        stored.value("userID").toString(),
        QJsonDocument::fromJson(signUp.response).object()["user"].toObject()["id"].toString());
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others, since the file holds tokens.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const Seen members = proxy->seen()[1];
    EXPECT_EQ(members.target, "/rest/v1/members?select=user_id,name,couple_id");
    EXPECT_EQ(members.header("Authorization"),
              "Bearer " + stored["accessToken"].toString().toUtf8());
    EXPECT_EQ(members.header("apikey"), kKey.toUtf8());
    // A request without a body must not announce a content type.
    EXPECT_FALSE(members.has("Content-Type"));
}

TEST_F(CloudRequests, A401IsRenewedAndSentOnceMoreAndTheSecond401IsFinal) {
    struct Row {
        const char* name;
        bool staleToken;    // the stored access token is no longer accepted
        bool forcedHeader;  // the caller's own Authorization is always refused
        bool succeeds;
    } rows[] = {
        {"stale access token", true, false, true},
        {"refused twice", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy->clear();
        // An empty QString makes storedSession keep the real access token, so in the second row
        // only the caller's header can cause the 401.
        writeSession(storedSession(row.staleToken ? "stale" : QString()));
        // The same client serves both rows; loading makes it drop the previous row's session for
        // the one just written.
        cloud->loadSession();
        CloudRequest call{.path = "/rest/v1/members?select=user_id"};
        // The caller's header is sent on both tries, so the renewed token never takes effect and
        // the second try is refused as well.
        if (row.forcedHeader) call.headers = {{"Authorization", "Bearer forged"}};
        const auto answer = await(cloud->request(call));

        QList<QByteArray> paths;
        QList<int> statuses;
        for (const Seen& s : proxy->seen()) {
            paths << s.path();
            statuses << s.status;
        }
        EXPECT_EQ(paths,
                  (QList<QByteArray>{"/rest/v1/members", "/auth/v1/token", "/rest/v1/members"}));
        // The stale token gives 401, 200, 200; the forced header gives 401, 200, 401. The 200 in
        // the middle is the refresh, which succeeds in both rows.
        EXPECT_EQ(statuses, (QList<int>{401, 200, row.succeeds ? 200 : 401}));
        EXPECT_EQ(answer.ok(), row.succeeds);
        if (row.succeeds) {
            EXPECT_EQ(proxy->seen()[2].header("Authorization"),
                      "Bearer " + cloud->session()->accessToken.toUtf8());
        } else {
            // Index 2 is the repeated request. Its message is what the caller must get, not that
            // of the first refusal.
            const QString message =
                QJsonDocument::fromJson(proxy->seen()[2].response).object()["message"].toString();
            EXPECT_FALSE(message.isEmpty());
            EXPECT_EQ(answer.error(), CloudError::server(message));
        }
    }
}

TEST_F(CloudRequests, FailedAnswersBecomeTheBackendsWordsOrTheFixedTexts) {
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        std::optional<CloudError> expected;  // none: succeeds
    } rows[] = {
        {"message wins over error", 500, R"({"message":"m","error":"e"})", CloudError::server("m")},
        {"error alone", 409, R"({"error":"e"})", CloudError::server("e")},
        {"plain text", 500, "boom", CloudError::server(T("Sunucu hatası (%@)", "500"))},
        {"message that is no text", 503, R"({"message":5})",
         CloudError::server(T("Sunucu hatası (%@)", "503"))},
        {"an array", 400, "[1]", CloudError::server(T("Sunucu hatası (%@)", "400"))},
        {"empty success", 204, "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy->answer = [&row](const Seen& s) -> std::optional<Canned> {
            // The first row's request also needs a session, so the sign-up must get through to the
            // backend.
            if (s.path() != "/rest/v1/probe") return std::nullopt;
            return Canned{row.status, row.body, "application/json"};
        };
        const auto answer = await(cloud->request({.method = "POST", .path = "/rest/v1/probe"}));
        // An empty 204 counts as success even though there is nothing to parse.
        EXPECT_EQ(answer.ok(), !row.expected);
        if (row.expected) {
            EXPECT_EQ(answer.error(), *row.expected);
        }
    }
    // Pins the text itself: the rows above build their expectation with the same T call, so a
    // placeholder left unfilled would go unnoticed there.
    EXPECT_EQ(T("Sunucu hatası (%@)", "500"), "Sunucu hatası (500)");

    // The backend's own refusal text, untouched.
    proxy->answer = nullptr;
    // No pair has this code, so the backend itself refuses the call.
    const CloudRequest join{.method = "POST",
                            .path = "/rest/v1/rpc/join_couple",
                            .body = QJsonObject{{"p_code", "ZZZZZZ"}, {"p_name", "x"}}};
    const auto refused = await(cloud->request(join));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), CloudError::Kind::server);
    EXPECT_TRUE(refused.error().text().contains("kod bulunamadı"))
        << refused.error().text().toStdString();
    // For a server error the description adds nothing to the backend's text.
    EXPECT_EQ(refused.error().description(), refused.error().text());
}

TEST_F(CloudRequests, JsonAnswersOfTheWrongShapeAreUnexpected) {
    struct Row {
        const char* name;
        QByteArray body;
        // json stands for a body that does not parse, server for one that parses but is not a list
        // of objects. Nothing means the rows are accepted.
        std::optional<CloudError::Kind> failure;
    } rows[] = {
        {"list of objects", R"([{"a":1},{}])", std::nullopt},
        {"empty list", "[]", std::nullopt},
        {"an object", R"({"a":1})", CloudError::Kind::server},
        {"a list holding a number", R"([{"a":1},2])", CloudError::Kind::server},
        {"not JSON", "<html>", CloudError::Kind::json},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy->answer = [&row](const Seen& s) -> std::optional<Canned> {
            if (s.path() != "/rest/v1/probe") return std::nullopt;
            return Canned{200, row.body, "application/json"};
        };
        // This name hides the table from here to the end of the loop body; row still refers to the
        // table's entry.
        const auto rows = await(cloud->jsonRows("GET", "/rest/v1/probe"));
        ASSERT_EQ(rows.ok(), !row.failure);
        if (row.failure) {
            EXPECT_EQ(rows.error().kind(), *row.failure);
        }
        // An empty optional never equals a kind, so successful rows skip this.
        if (row.failure == CloudError::Kind::server) {
            EXPECT_EQ(rows.error().text(), T("Beklenmeyen yanıt"));
        }
    }
    // A bare text is a JSON value too.
    proxy->answer = [](const Seen&) -> std::optional<Canned> { return Canned{200, R"("ABC123")"}; };
    // json takes any JSON value, where jsonRows insists on a list of objects. The canned text now
    // answers every path, so this call relies on the session made during the loop; a sign-up would
    // get the same bare text.
    const auto bare = await(cloud->json("POST", "/rest/v1/rpc/x"));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(*bare, QJsonValue("ABC123"));
}

TEST_F(CloudRequests, BodiesAndHeadersAreSentAsAsked) {
    struct Row {
        const char* name;
        CloudRequest call;
        QByteArray contentType;  // empty: no such header
        QByteArray body;
        QByteArray apikey;
    } rows[] = {
        {"raw wins over body",
         {.method = "POST",
          .path = "/rest/v1/probe",
          .body = QJsonObject{{"a", 1}},
          .raw = QByteArray("\xff\xd8"),
          .contentType = "image/jpeg"},
         "image/jpeg",
         "\xff\xd8",
         kKey.toUtf8()},
        {"body is always JSON",
         {.method = "POST",
          .path = "/rest/v1/probe",
          .body = QJsonObject{{"a", 1}},
          .contentType = "text/plain",
          .headers = {{"Content-Type", "text/x"}}},
         "application/json",
         R"({"a":1})",
         kKey.toUtf8()},
        {"no body", {.method = "DELETE", .path = "/rest/v1/probe"}, "", "", kKey.toUtf8()},
        {"extra header replaces apikey",
         {.path = "/rest/v1/probe", .headers = {{"apikey", "other"}}},
         "",
         "",
         "other"},
    };
    proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        // Whatever else the client sends still goes to the backend, such as the sign-up just
        // below.
        if (s.path() != "/rest/v1/probe") return std::nullopt;
        return Canned{200, "[]"};
    };
    // With the session in place, each row's request is the only one recorded, which the size check
    // in the loop depends on.
    ASSERT_TRUE(await(cloud->ensureSessionPublic()).ok());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy->clear();
        const auto answer = await(cloud->request(row.call));
        ASSERT_TRUE(answer.ok()) << answer.error().text().toStdString();
        ASSERT_EQ(proxy->seen().size(), 1);
        const Seen& s = proxy->seen()[0];
        EXPECT_EQ(s.method, row.call.method.toUtf8());
        // In the JSON row the call names text/plain and an extra header names text/x, yet
        // application/json must be sent: a JSON body overrides both.
        EXPECT_EQ(s.header("Content-Type"), row.contentType);
        // For the raw row these are bytes that are not valid UTF-8, so a detour through text would
        // change them.
        EXPECT_EQ(s.body, row.body);
        // An extra header takes the place of the client's own apikey, unlike Content-Type next to
        // a JSON body.
        EXPECT_EQ(s.header("apikey"), row.apikey);
    }
}

TEST_F(CloudRequests, ValuesThatWouldBreakTheAddressNeverLeaveTheClient) {
    ASSERT_TRUE(await(cloud->ensureSessionPublic()).ok());
    proxy->clear();
    // The bare space makes the address invalid. The client must notice before sending, hence the
    // empty record below.
    const auto broken = await(cloud->request({.path = "/rest/v1/events?couple_id=eq.a b"}));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind(), CloudError::Kind::address);
    EXPECT_TRUE(proxy->seen().isEmpty());

    // Unencoded, the & would end the value and id=gt.0 would become a second filter. Encoded, the
    // space becomes %20, & becomes %26 and = becomes %3D, while the dot stays.
    const auto encoded = await(
        cloud->request({.path = "/rest/v1/events?couple_id=eq." + percentEncoded("a b&id=gt.0")}));
    ASSERT_EQ(proxy->seen().size(), 1);
    EXPECT_EQ(proxy->seen()[0].target, "/rest/v1/events?couple_id=eq.a%20b%26id%3Dgt.0");
    // Whether the backend likes the value is beside the point; it only matters that the failure is
    // not an address error.
    EXPECT_TRUE(encoded.ok() || encoded.error().kind() == CloudError::Kind::server);
}

TEST_F(CloudRequests, SignInAnswersOutsideTheContractFail) {
    const QString refused = T("Giriş yapılamadı");
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        std::optional<CloudError> expected;  // none: signed in
    } rows[] = {
        {"402", 402, R"({"message":"pay"})", CloudError::server(refused)},
        {"500", 500, R"({"message":"down"})", CloudError::server(refused)},
        {"201", 201, R"({})", CloudError::server(refused)},
        {"no refresh token", 200, R"({"access_token":"a","user":{"id":"u"}})",
         CloudError::server(refused)},
        {"user id not text", 200, R"({"access_token":"a","refresh_token":"r","user":{"id":1}})",
         CloudError::server(refused)},
        {"403 is a refusal", 403, "gone", CloudError::authRejected("gone")},
        {"no expires_in", 200, R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}})",
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new client without a loaded session has to sign up, so each row gets its own sign-in
        // answer.
        auto client = newClient();
        proxy->answer = [&row](const Seen& s) -> std::optional<Canned> {
            // Replaces the sign-up answer alone. A 201 fails like a 500 does, so success is tied
            // to 200 and a complete body.
            if (s.path() != "/auth/v1/signup") return std::nullopt;
            return Canned{row.status, row.body};
        };
        const QDateTime before = RunLoop::now();
        const auto outcome = await(client->ensureSessionPublic());
        EXPECT_EQ(outcome.ok(), !row.expected);
        if (row.expected) {
            EXPECT_EQ(outcome.error(), *row.expected);
            // A failed sign-in must leave no half-filled session, even where the answer held an
            // access token.
            EXPECT_FALSE(client->session());
        } else {
            ASSERT_TRUE(client->session());
            EXPECT_EQ(client->session()->userID, "u");
            // Without expires_in the session is taken to last 3600 s. The 2 s allow for the time
            // that passes between the two clock readings.
            EXPECT_NEAR(before.secsTo(client->session()->expiresAt), 3600, 2);
        }
    }
}

}  // namespace

// A key the server does not take is named as such, at sign-up and on a
// request with a stored session, and it makes no account in either case.
TEST_F(CloudRequests, AKeyTheServerRefusesIsNamedAndMakesNoAccount) {
    // Declared before the clients so that it is destroyed after them, taking the files of both
    // profiles with it.
    QTemporaryDir folder;
    // Points at the proxy with a key of its own, so the refused calls are recorded and the key is
    // the only thing wrong.
    const CloudBackend wrong{proxy->address(), "zinvo_not_this_servers_key", {}};
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        const CloudProfile profile{QStringLiteral("wrongkey%1.").arg(stored), folder.path()};
        // Made in both rounds but saved only in the second. The tokens are genuine, so the refusal
        // cannot be blamed on them.
        const CloudSession session = storedSession();
        if (stored) SessionStore::save(session, profile.file("session"));
        CoupleCloud client(wrong, profile);
        client.loadSession();
        proxy->clear();
        const auto answer = await(client.request({.path = "/rest/v1/members?select=user_id"}));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind(), CloudError::Kind::keyRefused);
        EXPECT_EQ(answer.error().description(), CloudTroubles::detail(CloudTrouble::key));
        EXPECT_EQ(client.trouble(), CloudTrouble::key);
        // The single request is the sign-up in the first round and the members call in the second.
        // Neither a refresh nor a new sign-up may follow.
        EXPECT_EQ(proxy->seen().size(), 1) << "nothing is tried again with a key that is refused";
        // A refused key says nothing about the session, so a stored one is kept unchanged and a
        // missing one stays missing.
        EXPECT_EQ(client.session(), stored ? std::optional(session) : std::nullopt);
    }
}
