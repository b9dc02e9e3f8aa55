// Session renewal against a backend whose tokens live 60 s, so every session
// the client holds is due for renewal (120 s or less left).
#include "CloudHarness.h"

#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

using namespace cloudtest;

namespace {

// Exercises session renewal from both ends: what goes out on the wire and what the client then
// holds, stores and prints. One backend serves the whole suite, while the proxy between client and
// backend records each request and can answer in the backend's place. The first test overlaps
// several requests on the fixture's client. The second prepares a spent, unknown or empty refresh
// token for each row, loads it into a new client and may then replace the session file behind its
// back. Helpers ending in Directly use the backend's own address, so their calls stay out of the
// proxy's record.
class CloudRenewal : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({"--token-lifetime", "60"}); }
    static void TearDownTestSuite() { stopBackend(); }

    // Keeps order and repeats, so comparing the result with a list checks the number of calls as
    // well as their sequence. path() leaves out the query, which is why plain paths match.
    QList<QByteArray> authCalls() const {
        QList<QByteArray> calls;
        for (const Seen& s : proxy->seen()) {
            if (s.path().startsWith("/auth/")) calls << s.path();
        }
        return calls;
    }
};

TEST_F(CloudRenewal, RequestsStartedTogetherShareOneRefreshAndAllCarryItsToken) {
    // The sign-up has to be over before the record is cleared, or it would show up among the
    // renewal's auth calls.
    ASSERT_TRUE(await(cloud->ensureSessionPublic()).ok());
    const QString signedUpAs = cloud->session()->userID;
    const int refBefore = cloud->ref();
    proxy->clear();

    // All three tasks are collected before the first await so that they overlap. Awaited one by
    // one, each would find the token due again, as even a fresh one has only 60 s left, and the
    // single refresh could not be seen.
    QList<Task<CloudResult<QByteArray>>> calls;
    for (int i = 0; i < 3; ++i)
        calls << cloud->request({.path = "/rest/v1/members?select=user_id"});
    for (const auto& call : calls) EXPECT_TRUE(await(call).ok());

    EXPECT_EQ(authCalls(), QList<QByteArray>{"/auth/v1/token"});
    const QList<Seen> members = proxy->to("/rest/v1/members");
    ASSERT_EQ(members.size(), 3);
    for (const Seen& s : members) {
        // Compared with the token held after the refresh, so a request that left with the old one
        // fails here.
        EXPECT_EQ(s.header("Authorization"), "Bearer " + cloud->session()->accessToken.toUtf8());
    }
    EXPECT_EQ(cloud->session()->userID, signedUpAs);
    EXPECT_EQ(SessionStore::load(), cloud->session());
    // Three requests but one refresh, so the counter moves by one and not by three.
    EXPECT_EQ(cloud->ref(), refBefore + 1);
}

TEST_F(CloudRenewal, RefusedRefreshAdoptsANewerSessionOrSignsUpAgainOnlyWithoutAPair) {
    const QString refused = T("Giriş yapılamadı");
    // State of the refresh token the client presents: already exchanged for a newer one, never
    // issued by the backend, or blank.
    enum class Spent { used, unknown, empty };
    // What the session file holds when the client renews: the session it loaded, or one saved
    // after loading that is either good for a while or itself due.
    enum class File { same, newerValid, newerDue };
    struct Row {
        const char* name;
        Spent token;
        File file;
        bool pairedKnown;
        // Null leaves the row to the real backend; a function that returns nullopt does the same
        // for that one request.
        std::function<std::optional<Canned>(const Seen&)> answer;
        QList<QByteArray> calls;
        bool sameUser;
        std::optional<CloudError> error;
        bool accountReset;
    } rows[] = {
        {"already used while paired: no new account",
         Spent::used,
         File::same,
         true,
         nullptr,
         {"/auth/v1/token"},
         true,
         CloudError::sessionRefused({}),
         false},
        {"already used while not paired",
         Spent::used,
         File::same,
         false,
         nullptr,
         {"/auth/v1/token", "/auth/v1/signup"},
         false,
         std::nullopt,
         false},
        {"unknown token",
         Spent::unknown,
         File::same,
         false,
         nullptr,
         {"/auth/v1/token", "/auth/v1/signup"},
         false,
         std::nullopt,
         false},
        {"another copy saved a valid session",
         Spent::used,
         File::newerValid,
         true,
         nullptr,
         {"/auth/v1/token"},
         true,
         std::nullopt,
         false},
        {"another copy saved a due session",
         Spent::used,
         File::newerDue,
         true,
         nullptr,
         {"/auth/v1/token", "/auth/v1/token"},
         true,
         std::nullopt,
         false},
        {"refusal without a marker",
         Spent::empty,
         File::same,
         true,
         nullptr,
         {"/auth/v1/token"},
         true,
         CloudError::server(refused),
         false},
        {"REVOKED in upper case",
         Spent::used,
         File::same,
         false,
         [](const Seen& s) -> std::optional<Canned> {
             // Only the refresh is canned. The sign-up after it reaches the backend and yields a
             // real account.
             if (s.path() != "/auth/v1/token") return std::nullopt;
             return Canned{401, R"({"message":"Token REVOKED"})"};
         },
         {"/auth/v1/token", "/auth/v1/signup"},
         false,
         std::nullopt,
         false},
        {"402 is no refusal",
         Spent::used,
         File::same,
         true,
         [](const Seen& s) -> std::optional<Canned> {
             // The body carries a refusal's wording, but the status is 402, so the row expects no
             // sign-up and an unchanged session.
             if (s.path() != "/auth/v1/token") return std::nullopt;
             return Canned{402, R"({"message":"already_used"})"};
         },
         {"/auth/v1/token"},
         true,
         CloudError::server(refused),
         false},
    };
    CloudTest::active() = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The pointer difference is the row's index, giving renewal-0. for the first row. It needs
        // the loop variable to be a reference into rows. The prefix comes first because the keys
        // built below depend on it.
        Storage::prefix() = QStringLiteral("renewal-%1.").arg(&row - rows);
        Settings::set(Storage::key(CoupleCloud::kPairedKnownKey), row.pairedKnown);

        const DirectSession user = signUpDirectly(backendAddress());
        QString held = user.refresh;
        std::optional<DirectSession> newer;
        // This exchange spends user.refresh at the backend and also supplies the newer pair that
        // the file cases save.
        if (row.token == Spent::used) newer = refreshDirectly(backendAddress(), user.refresh);
        if (row.token == Spent::unknown) held = "no-such-token";
        if (row.token == Spent::empty) held = "";
        const CloudSession old{user.access, held, user.userID, RunLoop::now().addSecs(30)};
        writeSession(old);
        auto client = newClient();
        // Loading comes before the file is overwritten, so the client holds the old session in
        // memory while the newer one lies on disk.
        client->loadSession();
        if (row.file != File::same) {
            ASSERT_TRUE(newer);
            // 600 s is beyond the 120 s margin, so the saved session is taken as it is; 30 s is
            // within it, so a second refresh must follow with the saved token.
            const int left = row.file == File::newerValid ? 600 : 30;
            writeSession(
                {newer->access, newer->refresh, newer->userID, RunLoop::now().addSecs(left)});
        }
        proxy->clear();
        proxy->answer = row.answer;

        // Only one capture of standard output may be open at a time, so it is closed right after
        // the await, before an assertion can leave the loop.
        testing::internal::CaptureStdout();
        const auto outcome = await(client->ensureSessionPublic());
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

        EXPECT_EQ(authCalls(), row.calls);
        EXPECT_EQ(outcome.ok(), !row.error);
        if (row.error) {
            EXPECT_EQ(outcome.error().kind(), row.error->kind());
            // The sessionRefused row is built with an empty argument, so only its kind is
            // compared; server errors must match in full.
            if (row.error->kind() == CloudError::Kind::server) {
                EXPECT_EQ(outcome.error(), *row.error);
            }
        }
        EXPECT_EQ(client->trouble(), row.error ? row.error->trouble() : CloudTrouble::none);
        ASSERT_TRUE(client->session());
        EXPECT_EQ(client->session()->userID == user.userID, row.sameUser);
        if (row.error) {
            EXPECT_EQ(client->session(), old);  // kept, tried again next time
        }
        if (!row.error) {
            EXPECT_EQ(SessionStore::load(), client->session());
        }
        if (row.file == File::newerValid) {
            EXPECT_EQ(client->session()->accessToken, newer->access);
        }
        EXPECT_EQ(Settings::boolean(Storage::key("accountReset")), row.accountReset);

        // Covers the rows with a second auth call and those ending in the general sign-in error.
        // The first answer's status decides: a 402 must not print the rejection line, the others
        // must begin with it.
        if (row.calls.size() > 1 || row.error == CloudError::server(refused)) {
            const bool refusal = !proxy->seen().isEmpty() && proxy->seen()[0].status != 402;
            EXPECT_EQ(printed.startsWith("SESSION rejected: "), refusal) << printed.toStdString();
        }
        for (const QString& secret : {user.access, user.refresh, client->session()->accessToken,
                                      client->session()->refreshToken}) {
            // Every string contains the empty string, so a blank token would fail the check below
            // for no reason.
            if (!secret.isEmpty()) {
                EXPECT_FALSE(printed.contains(secret));
            }
        }
    }
}

}  // namespace
