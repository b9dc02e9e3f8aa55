/*
 * Drives a running backend over HTTP and checks how it issues, renews, revokes and verifies
 * credentials. A test gets its accounts from client.signUp(), acts through client.call() or
 * client.rpc(), and judges the status and JSON of the Reply; client.send() is used where a test
 * picks its own headers. A User carries an id, an access token for calls and a refresh token for
 * client.refresh(), which hands back a new User. Later steps of a test depend on what earlier ones
 * did to the same account, so their order matters. Two fixtures start the server with flags of
 * their own and advance a test clock instead of waiting.
 */
#include "BackendHarness.h"

#include <QDateTime>
#include <QJsonDocument>

using namespace backendtest;

namespace {

class BackendAuth : public BackendFixture {};

// The expiry is counted from now, so a negative expiresIn gives a token that is already dead: -5
// puts exp five seconds before iat. These are plain claims; they become a token only once
// signToken() has signed them with the server's data directory.
QJsonObject claimsFor(const QString& userId, qint64 expiresIn) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {{"sub", userId}, {"role", "authenticated"}, {"iat", now}, {"exp", now + expiresIn}};
}

}  // namespace

TEST_F(BackendAuth, SignUpMakesADistinctAnonymousAccountWithAWorkingSession) {
    // Sent raw instead of through client.signUp(), so that the fields of the reply itself can be
    // examined. There is no Authorization header, as no account exists yet.
    const Reply reply =
        client.send("POST", "/auth/v1/signup", "{}",
                    {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}});
    ASSERT_EQ(reply.status, 200);
    const QJsonObject session = reply.object();
    EXPECT_EQ(session.value("expires_in").toInt(), 3600);
    EXPECT_TRUE(session.value("user").toObject().value("id").isString());
    EXPECT_FALSE(session.value("refresh_token").toString().isEmpty());

    // Built by hand from the raw reply, so the call below tries the very access token that this
    // response handed out.
    const User first{session.value("user").toObject().value("id").toString(),
                     session.value("access_token").toString(),
                     {}};
    const User second = client.signUp();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(client.call(first, "GET", "/rest/v1/members?select=user_id").status, 200);
}

TEST_F(BackendAuth, RefreshTokensRotateAndAreSingleUse) {
    const User user = client.signUp();
    const auto renewed = client.refresh(user.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->id, user.id);
    EXPECT_NE(renewed->refresh, user.refresh);
    EXPECT_EQ(client.call(*renewed, "GET", "/rest/v1/members").status, 200);

    // The optional second argument receives the raw reply, since the empty result alone would not
    // tell why the refresh was refused.
    Reply reused;
    EXPECT_FALSE(client.refresh(user.refresh, &reused));
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.object().value("error_code").toString(), "refresh_token_already_used");
    EXPECT_TRUE(reused.message().contains("already_used")) << reused.body.constData();

    // The rotated token still works once, then it is spent as well.
    const auto again = client.refresh(renewed->refresh);
    // Succeeds although the spent token was presented again just before: a reuse attempt is
    // refused by itself and does not revoke the newer token.
    ASSERT_TRUE(again);
    EXPECT_FALSE(client.refresh(renewed->refresh));

    // A token the server never issued has to be told apart from a spent one, in the error code as
    // well as in the message.
    Reply unknown;
    EXPECT_FALSE(client.refresh("no-such-token", &unknown));
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.object().value("error_code").toString(), "refresh_token_not_found");
    EXPECT_TRUE(unknown.message().contains("not_found")) << unknown.body.constData();
    EXPECT_FALSE(unknown.body.contains("already_used"));
}

TEST_F(BackendAuth, SigningOutRevokesTheRefreshTokens) {
    const User user = client.signUp();
    // Refreshing first means the sign-out below runs on a renewed session, not on the one from
    // sign-up.
    const auto renewed = client.refresh(user.refresh);
    ASSERT_TRUE(renewed);
    const Headers key{{"apikey", kKey.toUtf8()}};
    // With the key alone the server cannot know whose session to end, so the request counts as
    // unauthenticated.
    EXPECT_EQ(client.send("POST", "/auth/v1/logout", {}, key).status, 401);
    EXPECT_EQ(client.call(*renewed, "POST", "/auth/v1/logout").status, 204);

    // This token was never used for a refresh, so it cannot be reported as already used. After a
    // sign-out it is answered like one that does not exist.
    Reply refused;
    EXPECT_FALSE(client.refresh(renewed->refresh, &refused));
    EXPECT_EQ(refused.object().value("error_code").toString(), "refresh_token_not_found");
}

TEST_F(BackendAuth, DeletedAccountLosesBothTokens) {
    const User user = client.signUp();
    ASSERT_EQ(client.rpc(user, "delete_my_account").status, 200);

    Reply refused;
    EXPECT_FALSE(client.refresh(user.refresh, &refused));
    EXPECT_TRUE(refused.body.contains("not_found")) << refused.body.constData();
    // The access token is seconds old and far from its expiry, so this 401 can come only from the
    // missing account.
    const Reply call = client.call(user, "GET", "/rest/v1/members");
    EXPECT_EQ(call.status, 401);
    EXPECT_FALSE(call.message().isEmpty());
}

// The server remembers each token's account and pair between requests; every
// change of membership must show on the very next request of the same token.
TEST_F(BackendAuth, TheSameTokenSeesEveryChangeOfItsPairAtOnce) {
    // Asks for the member rows as the given user and sorts the ids, so a comparison does not
    // depend on the order in which the server returns them.
    const auto memberIds = [&](const User& user) {
        QStringList ids;
        for (const QJsonValue row :
             client.call(user, "GET", "/rest/v1/members?select=user_id").array())
            ids.append(row.toObject().value("user_id").toString());
        ids.sort();
        return ids;
    };
    // Account ids come from the server, so the test cannot know which of two sorts first; the
    // expected list goes through the same sort.
    const auto sorted = [](QStringList ids) {
        ids.sort();
        return ids;
    };
    const User ada = client.signUp();
    const User bora = client.signUp();
    const User cem = client.signUp();
    EXPECT_TRUE(memberIds(ada).isEmpty());  // remembered without a pair

    const QString first = client.createInvite(ada);
    // join_couple answers with the pair's id as a bare JSON string. A body that does not parse
    // becomes a null value and then an empty string, which the assertion below catches before the
    // id is used.
    const QString firstPair = client.rpc(bora, "join_couple", {{"p_code", first}, {"p_name", "B"}})
                                  .json()
                                  .value_or(QJsonValue())
                                  .toString();
    ASSERT_FALSE(firstPair.isEmpty());
    EXPECT_EQ(memberIds(ada), sorted({ada.id, bora.id}));  // the partner shows
    EXPECT_EQ(client.insertEvent(ada, firstPair, "heart").status, 201);

    ASSERT_EQ(client.rpc(bora, "leave_couple").status, 200);
    EXPECT_TRUE(memberIds(ada).isEmpty());
    // The status is 403 and not 401 because the access token is still good; just the right to
    // write to this pair is gone. One partner leaving ends it for both of them.
    EXPECT_EQ(client.insertEvent(ada, firstPair, "heart").status, 403);
    EXPECT_EQ(client.insertEvent(bora, firstPair, "heart").status, 403);

    const QString second = client.createInvite(cem);
    // ada joins with the access token she already used in the first pair and after its end, so a
    // remembered pair would show here as a refused insert.
    const QString secondPair = client.rpc(ada, "join_couple", {{"p_code", second}, {"p_name", "A"}})
                                   .json()
                                   .value_or(QJsonValue())
                                   .toString();
    ASSERT_FALSE(secondPair.isEmpty());
    EXPECT_EQ(client.insertEvent(ada, secondPair, "heart").status, 201);
    // Having once been ada's partner gives bora no access to the pair she forms later.
    EXPECT_EQ(client.insertEvent(bora, secondPair, "heart").status, 403);
    EXPECT_EQ(memberIds(cem), sorted({ada.id, cem.id}));

    // A renewed session names the same pair; the old access token still runs
    // until it expires.
    const auto renewed = client.refresh(ada.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(client.insertEvent(*renewed, secondPair, "heart").status, 201);
    EXPECT_EQ(client.insertEvent(ada, secondPair, "heart").status, 201);

    // Deleting the account ends the pair for the one left behind as well. Both of ada's sessions
    // are checked, the old token through memberIds() and the renewed one through the insert.
    ASSERT_EQ(client.rpc(cem, "delete_my_account").status, 200);
    EXPECT_EQ(client.call(cem, "GET", "/rest/v1/members").status, 401);
    EXPECT_TRUE(memberIds(ada).isEmpty());
    EXPECT_EQ(client.insertEvent(*renewed, secondPair, "heart").status, 403);
}

TEST_F(BackendAuth, EveryCallChecksTheAccessToken) {
    const User user = client.signUp();
    const QByteArray valid = signToken(server().dataDir(), claimsFor(user.id, 600));
    const QByteArray expired = signToken(server().dataDir(), claimsFor(user.id, -5));
    QByteArray forged = valid;
    // Alters one character of the signature; choosing between A and B guarantees that it differs
    // from what stood there. The last character of base64url text may hold unused bits, so
    // changing that one could decode to the same bytes, while the third from the end always
    // counts.
    forged[forged.size() - 3] = forged.at(forged.size() - 3) == 'A' ? 'B' : 'A';
    // The header announces no signature, the payload is taken from the valid token, and nothing
    // follows the second dot. As the payload would pass on its own, a refusal must come from the
    // header or the absent signature.
    const QByteArray unsignedToken =
        QByteArray(R"({"alg":"none","typ":"JWT"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
        '.' + valid.split('.').at(1) + '.';
    // Properly signed and not expired, but its subject matches no account, so the signature check
    // alone would let it through.
    const QByteArray stranger = signToken(server().dataDir(), claimsFor("not-a-user", 600));

    struct Row {
        const char* name;
        QByteArray authorization;
        int status;
    };
    const QList<Row> rows{
        {"valid", "Bearer " + valid, 200},
        {"missing", {}, 401},
        {"not a token", "Bearer abc", 401},
        {"expired", "Bearer " + expired, 401},
        {"forged signature", "Bearer " + forged, 401},
        {"alg none", "Bearer " + unsignedToken, 401},
        {"unknown account", "Bearer " + stranger, 401},
    };
    // One endpoint each for tables, procedures, storage and functions, so a kind of route that
    // skips the token check shows up.
    const QList<QPair<QByteArray, QString>> endpoints{
        {"GET", "/rest/v1/events?select=id"},
        {"POST", "/rest/v1/rpc/my_couple"},
        {"GET", "/storage/v1/object/authenticated/surprises/x/y.jpg"},
        {"POST", "/functions/v1/character"},
    };
    for (const Row& row : rows) {
        for (const auto& [method, path] : endpoints) {
            Headers headers{{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}};
            // The row without a value sends no Authorization header at all, which is not the same
            // as sending an empty one.
            if (!row.authorization.isEmpty())
                headers.append(qMakePair(QByteArray("Authorization"), row.authorization));
            const Reply reply = client.send(method, path, "{}", headers);
            // The valid row just has to get past authentication. Its file path is made up and its
            // body is empty, so some endpoints may still answer with another error.
            if (row.status == 401) {
                EXPECT_EQ(reply.status, 401) << row.name << " " << path.toStdString();
                EXPECT_FALSE(reply.message().isEmpty()) << row.name << " " << path.toStdString();
            } else {
                EXPECT_NE(reply.status, 401) << row.name << " " << path.toStdString();
            }
        }
    }
}

TEST_F(BackendAuth, ThePublishableKeyIsRequiredEverywhere) {
    const User user = client.signUp();
    struct Row {
        const char* name;
        QByteArray method;
        QString path;
    };
    const QList<Row> rows{
        {"sign-up", "POST", "/auth/v1/signup"},
        {"refresh", "POST", "/auth/v1/token?grant_type=refresh_token"},
        {"table", "GET", "/rest/v1/members"},
        {"procedure", "POST", "/rest/v1/rpc/my_couple"},
        {"storage", "POST", "/storage/v1/object/list/characters"},
        {"function", "POST", "/functions/v1/character"},
    };
    for (const Row& row : rows) {
        // Each request runs once without the key and once with a wrong one. The access token is
        // valid both times, so the key is the one thing left to refuse.
        for (const QByteArray& key : {QByteArray(), QByteArray("wrong-key")}) {
            Headers headers{{"Authorization", "Bearer " + user.access.toUtf8()},
                            {"Content-Type", "application/json"}};
            if (!key.isEmpty()) headers.append(qMakePair(QByteArray("apikey"), key));
            const Reply reply = client.send(row.method, row.path, "{}", headers);
            EXPECT_EQ(reply.status, 401) << row.name;
            EXPECT_EQ(reply.message(), "Invalid API key") << row.name;
        }
    }

    // A socket has no status to compare, so the refusal is seen as the server closing the
    // connection.
    RealtimeClient wrongKey(server().address(), "wrong-key");
    EXPECT_TRUE(waitUntil([&] { return wrongKey.closed(); }))
        << "socket with a wrong key stays open";
}

TEST_F(BackendAuth, ErrorsAreJsonObjectsWithAMessage) {
    const User user = client.signUp();
    struct Row {
        const char* name;
        QByteArray method;
        QString path;
        int status;
    };
    // Names the server does not know give 404, while a known table or route with arguments it does
    // not support gives 400.
    const QList<Row> rows{
        {"unknown path", "GET", "/nothing/here", 404},
        {"unknown table", "GET", "/rest/v1/secrets", 404},
        {"unknown procedure", "POST", "/rest/v1/rpc/drop_everything", 404},
        {"unknown column", "GET", "/rest/v1/events?select=password", 400},
        {"unsupported filter", "GET", "/rest/v1/events?id=like.1", 400},
        {"bad grant", "POST", "/auth/v1/token?grant_type=password", 400},
    };
    for (const Row& row : rows) {
        // Called with a signed-in user, so the expected errors are not hidden behind a 401.
        const Reply reply = client.call(user, row.method, row.path, QJsonObject());
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_TRUE(reply.json() && reply.json()->isObject()) << row.name;
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
}

class BackendShortTokens : public BackendFixture {
  protected:
    // Runs once, before the suite's tests. The clock flag goes with client.advanceClock(), which
    // the test needs to get past the 60 seconds.
    static void SetUpTestSuite() { startServer({"--token-lifetime", "60", "--test-clock", "on"}); }
};

TEST_F(BackendShortTokens, IssuedTokensExpireAfterTheConfiguredLifetime) {
    const User user = client.signUp();
    ASSERT_EQ(client.call(user, "GET", "/rest/v1/members").status, 200);
    // 50 of the 60 seconds have passed, so the token still works; the 11 that follow make 61 and
    // take it past its end.
    client.advanceClock(50);
    EXPECT_EQ(client.call(user, "GET", "/rest/v1/members").status, 200);
    client.advanceClock(11);
    const Reply expired = client.call(user, "GET", "/rest/v1/members");
    EXPECT_EQ(expired.status, 401);
    EXPECT_FALSE(expired.message().isEmpty());
    // The refresh token outlives the access token, and the renewed session counts its lifetime
    // from the advanced clock.
    const auto renewed = client.refresh(user.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(client.call(*renewed, "GET", "/rest/v1/members").status, 200);
}

class BackendSignUpLimit : public BackendFixture {
  protected:
    // This suite signs up more often than its limit allows, so it has a server of its own, where
    // the refusals cannot disturb other tests.
    static void SetUpTestSuite() {
        startServer({"--signups-per-minute", "3", "--test-clock", "on"});
    }
};

TEST_F(BackendSignUpLimit, SignUpsFromOneAddressAreLimitedPerMinute) {
    // Returns the raw reply, because a refused sign-up has a status to check but no user to hand
    // back.
    auto signUp = [&] {
        return client.send("POST", "/auth/v1/signup", "{}",
                           {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signUp().status, 200) << i;
    const Reply refused = signUp();
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.message().isEmpty());
    EXPECT_FALSE(refused.object().contains("access_token"));

    // 61 seconds put the earlier sign-ups more than a minute in the past, so they no longer count
    // against the limit.
    client.advanceClock(61);
    EXPECT_EQ(signUp().status, 200);
}
