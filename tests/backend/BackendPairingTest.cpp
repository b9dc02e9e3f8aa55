/*
 * Checks the life of a pair through the public API: creating an invite, joining by code, renewing,
 * leaving and deleting the account. Tests sign up fresh users, act through RPC calls, then read
 * back what each user sees, and where the API cannot show it they look into the server's database
 * and object folder. Tests of a suite share one server, so they rely on new accounts rather than
 * on a clean state. Limits on wrong guesses and expired codes need other server settings and have
 * their own suites.
 */
#include "BackendHarness.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

using namespace backendtest;

namespace {

class BackendPairing : public BackendFixture {
  protected:
    // The request names no pair, so the answer is what the server lets this user see. An error
    // also comes back as an empty array.
    QJsonArray members(const User& user) {
        return client.call(user, "GET", "/rest/v1/members?select=user_id,name,couple_id").array();
    }
    // A JSON null and a failed call both become an empty string here. Tests that must tell them
    // apart look at json() themselves.
    QString myCouple(const User& user) {
        return client.rpc(user, "my_couple").json().value_or(QJsonValue()).toString();
    }
};

// The pairing window shows the first row whose phrase the message contains,
// case-sensitively; a refusal must land on its own row.
QString windowRow(const QString& message) {
    // The phrases are Turkish and decoded as UTF-8. A message that matches none gives an empty
    // string, which the limit test uses to show that a 429 says nothing about the code.
    for (const char* phrase : {"kod bulunamadı", "süresi dolmuş", "dolu", "zaten bir çiftin var"}) {
        if (message.contains(QString::fromUtf8(phrase))) return QString::fromUtf8(phrase);
    }
    return {};
}

}  // namespace

TEST_F(BackendPairing, CreateAndJoinMakeAPairBothMembersSee) {
    const User ada = client.signUp();
    const User bora = client.signUp();
    const QString code = client.createInvite(ada, "Ada");
    EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{6}$").match(code).hasMatch()) << code.toStdString();

    const QJsonArray waiting = members(ada);
    // Fatal, because the next line reads the first row. One row at this point means that creating
    // an invite already makes a pair with a single member.
    ASSERT_EQ(waiting.size(), 1);
    const QString coupleId = waiting.at(0).toObject().value("couple_id").toString();
    EXPECT_FALSE(coupleId.isEmpty());
    EXPECT_EQ(myCouple(ada), coupleId);
    const QJsonObject invite =
        client.call(ada, "GET", "/rest/v1/vendrix?select=invite_code,invite_expires_at")
            .array()
            .at(0)
            .toObject();
    EXPECT_EQ(invite.value("invite_code").toString(), code);
    const QDateTime expires =
        QDateTime::fromString(invite.value("invite_expires_at").toString(), Qt::ISODateWithMs);
    // The expected lifetime is 24 hours, or 86,400 seconds, with a minute either way for the time
    // the calls take.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(expires)), 24 * 3600.0, 60.0);

    // The client sends the code normalised, but a lower-case one must work too.
    const Reply joined =
        client.rpc(bora, "join_couple", {{"p_code", code.toLower()}, {"p_name", "Bora"}});
    ASSERT_EQ(joined.status, 200) << joined.body.constData();
    EXPECT_TRUE(joined.json()->isString());

    // Both sides must see the same two rows, so the join is checked from the creator's view as
    // well as the joiner's.
    for (const User& user : {ada, bora}) {
        const QJsonArray rows = members(user);
        ASSERT_EQ(rows.size(), 2);
        for (const QJsonValue& row : rows)
            EXPECT_EQ(row.toObject().value("couple_id").toString(), coupleId);
        EXPECT_EQ(myCouple(user), coupleId);
    }
    // Read by Bora but expected to name Ada: joining must not change who created the pair.
    EXPECT_EQ(client.call(bora, "GET", "/rest/v1/vendrix?select=created_by")
                  .array()
                  .at(0)
                  .toObject()
                  .value("created_by")
                  .toString(),
              ada.id);
}

// The table covers refusals from three positions: a user without a pair, the creator and the
// joiner of a full one. A member who enters an unknown code must hear that they already have a
// pair, not that the code was not found, so membership takes precedence over the code.
TEST_F(BackendPairing, RefusalsNameTheirCaseAndChangeNothing) {
    const Pair pair = client.pair();
    const QString fullCode = client.call(pair.creator, "GET", "/rest/v1/vendrix?select=invite_code")
                                 .array()
                                 .at(0)
                                 .toObject()
                                 .value("invite_code")
                                 .toString();
    const User waiting = client.signUp();
    const QString openCode = client.createInvite(waiting);
    const User outsider = client.signUp();

    struct Row {
        const char* name;
        User user;
        QString procedure;
        QJsonObject args;
        const char* phrase;
    };
    // The outsider uses up three failed joins here. A user is answered 429 after five, so more
    // than two further rows for the outsider would need another account.
    const QList<Row> rows{
        {"no such code",
         outsider,
         "join_couple",
         {{"p_code", "ZZZZZZ"}, {"p_name", "O"}},
         "kod bulunamadı"},
        {"empty code",
         outsider,
         "join_couple",
         {{"p_code", ""}, {"p_name", "O"}},
         "kod bulunamadı"},
        {"pair is full", outsider, "join_couple", {{"p_code", fullCode}, {"p_name", "O"}}, "dolu"},
        {"partnered joins an open code",
         pair.joiner,
         "join_couple",
         {{"p_code", openCode}, {"p_name", "B"}},
         "zaten bir çiftin var"},
        {"partnered joins an unknown code",
         pair.creator,
         "join_couple",
         {{"p_code", "ZZZZZZ"}, {"p_name", "A"}},
         "zaten bir çiftin var"},
        {"partnered rejoins own code",
         pair.joiner,
         "join_couple",
         {{"p_code", fullCode}, {"p_name", "B"}},
         "zaten bir çiftin var"},
        {"partnered creates",
         pair.creator,
         "create_couple",
         {{"p_name", "A"}},
         "zaten bir çiftin var"},
    };
    for (const Row& row : rows) {
        const Reply reply = client.rpc(row.user, row.procedure, row.args);
        EXPECT_EQ(reply.status, 400) << row.name;
        EXPECT_EQ(windowRow(reply.message()), QString::fromUtf8(row.phrase))
            << row.name << ": " << reply.message().toStdString();
    }
    // The refused calls must leave no trace: the full pair still has two members, the waiting one
    // has one, and the outsider has none.
    EXPECT_EQ(members(pair.creator).size(), 2);
    EXPECT_EQ(members(waiting).size(), 1);
    EXPECT_TRUE(members(outsider).isEmpty());
    EXPECT_EQ(myCouple(pair.joiner), pair.coupleId);
}

// Repeated five times with new users, since a single round might happen to be served in a harmless
// order.
TEST_F(BackendPairing, OfTwoRacingJoinersExactlyOneWins) {
    for (int round = 0; round < 5; ++round) {
        const User creator = client.signUp();
        const QString code = client.createInvite(creator);
        const User first = client.signUp();
        const User second = client.signUp();

        // Two clients with their own connections, both requests in flight at once.
        QNetworkAccessManager network;
        // The requests are posted directly because Client::call blocks until its answer is there,
        // which would put the two joins one after the other.
        QList<QNetworkReply*> pending;
        for (const User& user : {first, second}) {
            QNetworkRequest request(QUrl(client.address() + "/rest/v1/rpc/join_couple"));
            request.setRawHeader("apikey", kKey.toUtf8());
            request.setRawHeader("Authorization", "Bearer " + user.access.toUtf8());
            request.setRawHeader("Content-Type", "application/json");
            pending.append(network.post(
                request, QJsonDocument(QJsonObject{{"p_code", code}, {"p_name", "X"}}).toJson()));
        }
        // Fatal, because the loop below reads the status of both replies.
        ASSERT_TRUE(
            waitUntil([&] { return pending[0]->isFinished() && pending[1]->isFinished(); }));
        int wins = 0;
        // The loser must be told that the pair is full. Together with the member count of two,
        // this rules out both a double win and a winner who was not stored.
        for (QNetworkReply* reply : pending) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 200)
                ++wins;
            else
                EXPECT_TRUE(reply->readAll().contains("dolu"));
            reply->deleteLater();
        }
        EXPECT_EQ(wins, 1) << "round " << round;
        EXPECT_EQ(members(creator).size(), 2);
    }
}

TEST_F(BackendPairing, LeavingOrDeletingTheAccountDissolvesThePair) {
    // Both procedures have to leave the partner in the same state, so they run through the same
    // checks. The loop builds a new pair each time because the first run dissolves its own.
    for (const QString procedure : {"leave_couple", "delete_my_account"}) {
        const Pair pair = client.pair();
        // An event, a shared state row and a stored photo are put in place first, so that the
        // empty results further down mean something was removed.
        ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
        ASSERT_EQ(client
                      .call(pair.creator, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
                            QJsonObject{{"couple_id", pair.coupleId},
                                        {"key", "list"},
                                        {"value", QJsonArray{1}},
                                        {"updated_by", pair.creator.id}},
                            {{"Prefer", "resolution=merge-duplicates,return=minimal"}})
                      .status,
                  201);
        ASSERT_EQ(
            client
                .send("POST", "/storage/v1/object/surprises/" + pair.coupleId + "/p.jpg", "jpeg",
                      {{"apikey", kKey.toUtf8()},
                       {"Authorization", "Bearer " + pair.creator.access.toUtf8()},
                       {"x-upsert", "true"}})
                .status,
            200);
        const QString objects = server().dataDir() + "/objects/surprises/" + pair.coupleId;
        // Without this check a wrong path would make the later test for the missing folder pass
        // for nothing.
        ASSERT_TRUE(QFileInfo::exists(objects));

        ASSERT_EQ(client.rpc(pair.creator, procedure).status, 200) << procedure.toStdString();
        // What the partner's refresh reads: no membership row, so no pair.
        const User& partner = pair.joiner;
        EXPECT_TRUE(members(partner).isEmpty()) << procedure.toStdString();
        // Asks for an explicit JSON null, so an error object or another value does not pass as
        // having no pair.
        EXPECT_TRUE(client.rpc(partner, "my_couple").json()->isNull()) << procedure.toStdString();
        EXPECT_TRUE(client.call(partner, "GET", "/rest/v1/vendrix").array().isEmpty());
        EXPECT_TRUE(client.call(partner, "GET", "/rest/v1/events?couple_id=eq." + pair.coupleId)
                        .array()
                        .isEmpty());
        EXPECT_TRUE(client.call(partner, "GET", "/rest/v1/shared_state").array().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(objects)) << procedure.toStdString();

        // The partner is free to pair again at once.
        const QString code = client.createInvite(partner);
        // createInvite() returns an empty string when it is refused, so the length of six shows
        // that the partner was really free to create a new pair.
        EXPECT_EQ(code.size(), 6) << procedure.toStdString();
    }
}

// One code would prove little, so 121 of them are joined into 726 characters. A generator that
// drew evenly from all 36 letters and digits would almost surely show one of the five excluded
// characters in that many.
TEST_F(BackendPairing, CodesLeaveOutCharactersEasilyMistakenForOthers) {
    const User ada = client.signUp();
    QString all = client.createInvite(ada);
    for (int i = 0; i < 120; ++i) all += client.rpc(ada, "renew_invite").json()->toString();
    // Also catches a renewal that failed, as it would add fewer than six characters.
    ASSERT_EQ(all.size(), 121 * 6);
    for (const QChar c : QStringLiteral("0O1IL")) EXPECT_FALSE(all.contains(c)) << c.toLatin1();
    // Together with the loop above, this leaves 23 letters and 8 digits, an alphabet of 31.
    EXPECT_TRUE(QRegularExpression("^[A-Z2-9]+$").match(all).hasMatch()) << all.toStdString();
}

TEST_F(BackendPairing, RenewingReplacesTheCodeAndJoiningDropsOwnWaitingInvite) {
    const User ada = client.signUp();
    const QString first = client.createInvite(ada);
    const Reply renewed = client.rpc(ada, "renew_invite");
    ASSERT_EQ(renewed.status, 200);
    const QString second = renewed.json()->toString();
    EXPECT_NE(first, second);

    const User bora = client.signUp();
    const QString boraCode = client.createInvite(bora);
    // The replaced code is refused as unknown, not as expired, so the old code is not kept beside
    // the new one.
    EXPECT_EQ(
        windowRow(client.rpc(bora, "join_couple", {{"p_code", first}, {"p_name", "B"}}).message()),
        "kod bulunamadı");
    // Bora has a pair of his own here, but he is alone in it. Waiting for a partner does not count
    // as having one, otherwise this would be refused like the partnered rows in the refusals test.
    ASSERT_EQ(client.rpc(bora, "join_couple", {{"p_code", second}, {"p_name", "B"}}).status, 200);
    // Bora's own invite went with his waiting pair.
    const User cem = client.signUp();
    EXPECT_EQ(
        windowRow(
            client.rpc(cem, "join_couple", {{"p_code", boraCode}, {"p_name", "C"}}).message()),
        "kod bulunamadı");
    EXPECT_EQ(members(bora).size(), 2);
}

// Counts per user: five wrong codes are answered with 400 and the sixth attempt with 429, even
// though its code is right. This server allows 1000 failed joins per address, so that limit plays
// no part.
TEST_F(BackendPairing, FailedJoinsAreLimitedPerUser) {
    const User guesser = client.signUp();
    const QString realCode = client.createInvite(client.signUp());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client
                      .rpc(guesser, "join_couple",
                           {{"p_code", QString("GUES%1X").arg(i)}, {"p_name", "G"}})
                      .status,
                  400);
    }
    // Even the right code is refused now, without saying anything about it.
    const Reply blocked =
        client.rpc(guesser, "join_couple", {{"p_code", realCode}, {"p_name", "G"}});
    EXPECT_EQ(blocked.status, 429);
    // None of the pairing window's phrases may appear, as one of them would tell the guesser
    // whether the code exists.
    EXPECT_TRUE(windowRow(blocked.message()).isEmpty()) << blocked.message().toStdString();
    EXPECT_TRUE(members(guesser).isEmpty());

    const User honest = client.signUp();
    // The same code still works for another user from the same address, so the block belongs to
    // the guesser and the refused attempt did not use up the code.
    EXPECT_EQ(client.rpc(honest, "join_couple", {{"p_code", realCode}, {"p_name", "H"}}).status,
              200);
}

TEST_F(BackendPairing, RegisterDeviceKeepsOneRowPerToken) {
    const User user = client.signUp();
    // Reads the table directly and turns each device into one line, for example "t1 0 de l" for
    // token, sandbox, language and live token. Ordering by token makes the lists comparable.
    const auto devices = [&] {
        const QString query =
            "SELECT token, sandbox, lang, live FROM devices WHERE user_id = ? ORDER BY token";
        QStringList rows;
        for (const QVariantList& row : storedRows(server().dataDir(), query, {user.id})) {
            QStringList fields;
            // Spells out a database NULL, which would otherwise look the same as an empty text.
            for (const QVariant& field : row)
                fields.append(field.isNull() ? "null" : field.toString());
            rows.append(fields.join(' '));
        }
        return rows;
    };
    ASSERT_EQ(client
                  .rpc(user, "register_device",
                       {{"p_token", "t1"}, {"p_sandbox", true}, {"p_lang", "tr"}})
                  .status,
              200);
    // The same token again updates its row; another token gets its own.
    const Reply again =
        client.rpc(user, "register_device",
                   {{"p_token", "t1"}, {"p_sandbox", false}, {"p_lang", "de"}, {"p_live", "l"}});
    EXPECT_EQ(again.status, 200);
    // The procedure returns nothing, which must arrive as a JSON null and not as an empty body;
    // the first half of the test guards the dereference in the second.
    EXPECT_TRUE(again.json() && again.json()->isNull());
    ASSERT_EQ(client.rpc(user, "register_device", {{"p_token", "t2"}, {"p_sandbox", true}}).status,
              200);
    // The second call for t1 replaced the sandbox flag and language and added the live token. For
    // t2 the optional fields were left out, so they are stored as NULL.
    EXPECT_EQ(devices(), (QStringList{"t1 0 de l", "t2 1 null null"}));

    struct Row {
        const char* name;
        QJsonObject args;
    };
    // Each row has one fault and is otherwise valid, so the 400 can be put down to that fault. An
    // unknown argument is refused as well, not ignored.
    const QList<Row> rows{
        {"no token", {{"p_sandbox", true}}},
        {"empty token", {{"p_token", ""}, {"p_sandbox", true}}},
        {"sandbox not a boolean", {{"p_token", "t3"}, {"p_sandbox", "yes"}}},
        {"language not text", {{"p_token", "t3"}, {"p_sandbox", true}, {"p_lang", 7}}},
        {"unknown argument", {{"p_token", "t3"}, {"p_sandbox", true}, {"p_user", "someone"}}},
    };
    for (const Row& row : rows) {
        const Reply reply = client.rpc(user, "register_device", row.args);
        EXPECT_EQ(reply.status, 400) << row.name;
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    // Still t1 and t2: none of the refused calls stored t3 or an empty token.
    EXPECT_EQ(devices().size(), 2);
}

// Sets up one of each thing an account can own here, deletes the account, and then looks for
// leftovers in the tables, in the object folder and on the open socket.
TEST_F(BackendPairing, DeletingTheAccountTakesItsCharactersDevicesAndSockets) {
    const Pair pair = client.pair();
    const User& leaver = pair.creator;
    const QJsonObject create{{"action", "create"},
                             {"photo", QString::fromLatin1(portrait(Qt::gray).toBase64())}};
    const QString character = client.call(leaver, "POST", "/functions/v1/character", create)
                                  .object()
                                  .value("id")
                                  .toString();
    ASSERT_FALSE(character.isEmpty());
    ASSERT_EQ(
        client.rpc(leaver, "register_device", {{"p_token", "t"}, {"p_sandbox", false}}).status,
        200);
    // Someone else's character stays.
    const User bystander = client.signUp();
    // The second account guards against a deletion that reaches too far; its row and its folder
    // must still be there at the end.
    ASSERT_EQ(client.call(bystander, "POST", "/functions/v1/character", create).status, 200);
    RealtimeClient socket(server().address());
    // The socket has to be joined before the deletion, as the test is about a subscription that is
    // already running.
    ASSERT_EQ(socket.join(pair.coupleId, leaver.access).value("status").toString(), "ok");

    ASSERT_EQ(client.rpc(leaver, "delete_my_account").status, 200);
    const QString data = server().dataDir();
    EXPECT_TRUE(
        storedRows(data, "SELECT id FROM characters WHERE user_id = ?", {leaver.id}).isEmpty());
    // Names in this bucket start with the owner's id and a slash, so the pattern finds whatever
    // the account stored there.
    EXPECT_TRUE(storedRows(data,
                           "SELECT name FROM objects WHERE bucket = 'characters' AND name LIKE ?",
                           {leaver.id + "/%"})
                    .isEmpty());
    EXPECT_TRUE(
        storedRows(data, "SELECT token FROM devices WHERE user_id = ?", {leaver.id}).isEmpty());
    EXPECT_TRUE(storedRows(data, "SELECT id FROM users WHERE id = ?", {leaver.id}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data + "/objects/characters/" + leaver.id));
    EXPECT_EQ(
        storedRows(data, "SELECT id FROM characters WHERE user_id = ?", {bystander.id}).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(data + "/objects/characters/" + bystander.id));

    // The channel is closed with a message first and the connection follows, so the test waits for
    // both in that order. The message may already be in the backlog, since next() looks there
    // before it waits.
    EXPECT_TRUE(socket.next(
        [](const QJsonObject& m) { return m.value("event").toString() == "phx_close"; }));
    EXPECT_TRUE(waitUntil([&] { return socket.closed(); }));
}

class BackendGuessing : public BackendFixture {
  protected:
    // Replaces the harness's 1000 per address with 8, few enough for the accounts below to exceed
    // it together.
    static void SetUpTestSuite() { startServer({"--failed-joins-per-address", "8"}); }
};

// Each of the four accounts makes five guesses and so stays within its own limit, which leaves the
// address limit as the one that acts. Of the 20 guesses the first eight get 400, up to "G12XYZ"
// from the second account, and the other twelve get 429.
TEST_F(BackendGuessing, GuessesSpreadOverNewAccountsAreLimitedPerAddress) {
    const QString realCode = client.createInvite(client.signUp());
    int refused = 0;
    int limited = 0;
    for (int account = 0; account < 4; ++account) {
        const User guesser = client.signUp();
        for (int i = 0; i < 5; ++i) {
            const QJsonObject guess{{"p_code", QString("G%1%2XYZ").arg(account).arg(i)},
                                    {"p_name", "G"}};
            const int status = client.rpc(guesser, "join_couple", guess).status;
            // Each comparison adds 1 when it holds, so a status other than 400 or 429 is counted
            // in neither and breaks the totals below.
            refused += status == 400;
            limited += status == 429;
        }
    }
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(limited, 12);
    // From this address even a fresh account with the right code waits.
    EXPECT_EQ(
        client.rpc(client.signUp(), "join_couple", {{"p_code", realCode}, {"p_name", "H"}}).status,
        429);
}

class BackendExpiredInvites : public BackendFixture {
  protected:
    // With a lifetime of zero seconds a code has expired by the time anyone can enter it, so the
    // test needs no waiting.
    static void SetUpTestSuite() { startServer({"--invite-lifetime", "0"}); }
};

TEST_F(BackendExpiredInvites, AnExpiredCodeIsRefusedAsExpired) {
    const User ada = client.signUp();
    const QString code = client.createInvite(ada);
    const User bora = client.signUp();
    const Reply reply = client.rpc(bora, "join_couple", {{"p_code", code}, {"p_name", "B"}});
    EXPECT_EQ(reply.status, 400);
    // An expired code has its own phrase, separate from the one for an unknown code, so the user
    // can tell that a new invite is needed.
    EXPECT_EQ(windowRow(reply.message()), "süresi dolmuş") << reply.message().toStdString();
    EXPECT_TRUE(client.call(bora, "GET", "/rest/v1/members").array().isEmpty());
}
