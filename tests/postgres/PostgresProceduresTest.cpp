/*
 * Exercises the pairing database's SQL procedures and table rules over real connections to the
 * shared cluster. Each test makes its own users through the owner connection, acts for them
 * through REST-like sessions, and then checks the status, the message or the SQLSTATE as well as
 * the rows left behind. The cluster and its data outlive a single test, so the checks filter by
 * ids made in that test or look through a user's own view. Where waiting matters, a second thread
 * with its own connection runs against a transaction held open, and the test compares what happens
 * before and after that transaction ends.
 */
#include "PostgresCluster.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Googletest builds a new fixture for each test, so both connections are opened anew each time,
// while the cluster behind them is shared by the whole program.
class PostgresProcedures : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so a cluster that did not start shows
    // up as its own error text and not as a string of failed queries.
    void SetUp() override {
        ASSERT_TRUE(PostgresCluster::shared().ready())
            << PostgresCluster::shared().error().toStdString();
    }

    QString user() { return newUser(owner); }
    // Returns the code that create_couple answers with. The user must not be in a full pair, or
    // the procedure answers 400 and the check fails. EXPECT is used because ASSERT can only return
    // from a void function.
    QString invite(const QString& userId) {
        const RpcReply code = rpc(session, userId, "create_couple", {{"p_name", "A"}});
        EXPECT_EQ(code.status, 200) << code.message.toStdString();
        return code.value.toString();
    }
    // Hands back the whole reply unchecked, since many callers expect a refusal and look at its
    // status or message.
    RpcReply join(const QString& userId, const QString& code) {
        return rpc(session, userId, "join_couple", {{"p_code", code}, {"p_name", "B"}});
    }
    // Two users in one full pair; coupleId is the value join_couple returned to the joiner.
    struct Pair {
        QString creator;
        QString joiner;
        QString coupleId;
    };
    Pair pair() {
        Pair p{user(), user(), {}};
        const RpcReply joined = join(p.joiner, invite(p.creator));
        EXPECT_EQ(joined.status, 200) << joined.message.toStdString();
        p.coupleId = joined.value.toString();
        return p;
    }
    // A failed query has no rows, and value(0).value(0) would then turn into 0, the very number
    // many callers expect. The check on rows.ok keeps such a failure from passing as an empty
    // table.
    int count(const QString& sql, const QVariantList& binds) {
        const SqlResult rows = owner.exec(sql, binds);
        EXPECT_TRUE(rows.ok) << rows.message.toStdString();
        return rows.rows.value(0).value(0).toInt();
    }
    // Runs as the user and without a WHERE clause, so the list is what that user is allowed to
    // see: two ids in a full pair, one while waiting for a partner, none without a pair.
    QStringList members(const QString& userId) {
        return session.as(userId, "SELECT user_id::text FROM public.members ORDER BY user_id")
            .column();
    }

    // The owner prepares and counts rows whatever a user may see; the other connection stands for
    // the requests of signed-in users.
    PgSession owner{PgSession::Login::Owner};
    PgSession session;
};

// The pairing window shows the first row whose phrase the message contains;
// the same phrases as the local backend's.
QString windowRow(const QString& message) {
    for (const char* phrase : {"kod bulunamadı", "süresi dolmuş", "dolu", "zaten bir çiftin var"}) {
        if (message.contains(QString::fromUtf8(phrase))) return QString::fromUtf8(phrase);
    }
    // Empty means that no phrase matched, which the test of the join limit relies on to show that
    // a blocked guess gives nothing away.
    return {};
}

}  // namespace

// Sets up one full pair, one open invite and one expired invite, runs each refusal against them,
// and then checks that all three still have the members they began with.
TEST_F(PostgresProcedures, RefusalsNameTheirCaseAndChangeNothing) {
    const Pair full = pair();
    // The code stays readable to the pair's members after the join. Its length is asserted because
    // an empty string would make the "pair is full" row fail for another reason, as an unknown
    // code.
    const QString fullCode =
        session.as(full.creator, "SELECT invite_code FROM public.vendrix").column().value(0);
    ASSERT_EQ(fullCode.size(), 6);
    const QString waiting = user();
    const QString openCode = invite(waiting);
    EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{6}$").match(openCode).hasMatch())
        << openCode.toStdString();
    const QString expiring = user();
    const QString expiredCode = invite(expiring);
    // Moves the expiry one second into the past instead of waiting for it; the code itself stays
    // in the table, so the refusal has to come from its age.
    ASSERT_TRUE(
        owner
            .exec("UPDATE public.vendrix SET invite_expires_at = now() - interval '1 second' "
                  "WHERE invite_code = ?",
                  {expiredCode})
            .ok);

    struct Row {
        const char* name;
        QString user;
        QString procedure;
        QList<QPair<QString, QVariant>> args;
        const char* phrase;
    };
    // Unpaired rows each take a new user because failed joins are counted per user, and after five
    // of them the answer turns from 400 to 429. The partnered rows show which check comes first:
    // with "ZZZZZZ" a paired user hears "zaten bir çiftin var", not "kod bulunamadı".
    const QList<Row> rows{
        {"no such code",
         user(),
         "join_couple",
         {{"p_code", "ZZZZZZ"}, {"p_name", "O"}},
         "kod bulunamadı"},
        {"empty code", user(), "join_couple", {{"p_code", ""}, {"p_name", "O"}}, "kod bulunamadı"},
        {"pair is full", user(), "join_couple", {{"p_code", fullCode}, {"p_name", "O"}}, "dolu"},
        {"expired code",
         user(),
         "join_couple",
         {{"p_code", expiredCode}, {"p_name", "O"}},
         "süresi dolmuş"},
        {"partnered joins an open code",
         full.joiner,
         "join_couple",
         {{"p_code", openCode}, {"p_name", "B"}},
         "zaten bir çiftin var"},
        {"partnered joins an unknown code",
         full.creator,
         "join_couple",
         {{"p_code", "ZZZZZZ"}, {"p_name", "A"}},
         "zaten bir çiftin var"},
        {"partnered rejoins own code",
         full.joiner,
         "join_couple",
         {{"p_code", fullCode}, {"p_name", "B"}},
         "zaten bir çiftin var"},
        {"partnered creates",
         full.creator,
         "create_couple",
         {{"p_name", "A"}},
         "zaten bir çiftin var"},
    };
    for (const Row& row : rows) {
        const RpcReply reply = rpc(session, row.user, row.procedure, row.args);
        EXPECT_EQ(reply.status, 400) << row.name;
        EXPECT_EQ(windowRow(reply.message), QString::fromUtf8(row.phrase))
            << row.name << ": " << reply.message.toStdString();
    }
    // Refusals of their own, not counted as guesses.
    EXPECT_TRUE(join(waiting, openCode.toLower()).message.contains("kendi davet kodun"));
    // A new user has no pair at all, whereas the creator in the next check has a full one, so the
    // two calls reach different refusals of the same procedure.
    EXPECT_TRUE(rpc(session, user(), "renew_invite").message.contains("Çift yok"));
    EXPECT_TRUE(rpc(session, full.creator, "renew_invite").message.contains("zaten tamam"));

    // The full pair keeps its two members, and the waiting and expired invites still hold just
    // their creators, so none of the refused joins left a row behind.
    EXPECT_EQ(members(full.creator).size(), 2);
    EXPECT_EQ(members(waiting).size(), 1);
    EXPECT_EQ(members(expiring).size(), 1);
    EXPECT_EQ(rpc(session, full.joiner, "my_couple").value.toString(), full.coupleId);
    // Nobody signed in calls nothing.
    EXPECT_EQ(rpc(session, QString(), "create_couple", {{"p_name", "X"}}).status, 403);
}

// Tests the race in two ways: first with a fixed order, by holding the winner's transaction open,
// then five times with two threads let loose together.
TEST_F(PostgresProcedures, OfTwoRacingJoinersExactlyOneWins) {
    // Held open: the second joiner must wait for the first, then find the pair full.
    {
        const QString creator = user();
        const QString code = invite(creator);
        const QString first = user();
        const QString second = user();
        PgSession held;
        // begin leaves the transaction open, so whatever join_couple locks stays locked until the
        // commit below. The call goes through exec to stay inside that transaction.
        ASSERT_TRUE(held.begin(first));
        const SqlResult joined = held.exec("SELECT public.join_couple(?, 'X')", {code});
        ASSERT_TRUE(joined.ok) << joined.message.toStdString();
        // Atomic because this thread reads it while the other one may be writing; the plain reply
        // is read only after the thread has been joined.
        std::atomic<bool> finished = false;
        RpcReply late;
        std::thread other([&] {
            // The second joiner needs its own connection, as a connection carries one transaction
            // at a time and the first one's is still open.
            PgSession own;
            late = rpc(own, second, "join_couple", {{"p_code", code}, {"p_name", "Y"}});
            finished = true;
        });
        // Gives the second joiner time to connect and reach the lock, so that an unblocked call
        // would have finished by the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(finished) << "the second joiner did not wait for the first";
        ASSERT_TRUE(held.commit());
        other.join();
        // Once the first join is committed, the waiting call goes on and must see two members; had
        // it judged the pair by what it saw before waiting, there would be three.
        EXPECT_EQ(late.status, 400);
        EXPECT_EQ(windowRow(late.message), "dolu") << late.message.toStdString();
        EXPECT_EQ(members(creator).size(), 2);
        EXPECT_TRUE(members(second).isEmpty());
    }
    // And free-running, both at once.
    for (int round = 0; round < 5; ++round) {
        const QString creator = user();
        const QString code = invite(creator);
        const QStringList joiners{user(), user()};
        std::atomic<int> ready = 0;
        RpcReply replies[2];
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop changes it while the thread runs;
            // the rest is captured by reference and outlives the threads, which are joined in the
            // same round.
            threads[i] = std::thread([&, i] {
                PgSession own;
                // Each thread counts itself in after opening its connection and then spins until
                // the count is 2, so the time taken to connect does not decide who wins.
                ++ready;
                while (ready < 2) std::this_thread::yield();
                replies[i] =
                    rpc(own, joiners[i], "join_couple", {{"p_code", code}, {"p_name", "X"}});
            });
        }
        for (std::thread& t : threads) t.join();
        int wins = 0;
        for (const RpcReply& reply : replies) {
            if (reply.status == 200)
                ++wins;
            else
                EXPECT_EQ(windowRow(reply.message), "dolu") << reply.message.toStdString();
        }
        // One 200 and one "dolu" is the only accepted outcome: 2 wins would mean three people in a
        // pair, 0 that the racers shut each other out.
        EXPECT_EQ(wins, 1) << "round " << round;
        EXPECT_EQ(members(creator).size(), 2);
    }
}

// Fills a pair with rows of every kind checked below, ends it once by leaving and once by deleting
// the account, and compares what remains. Each round needs a new pair, because the procedure under
// test dissolves it.
TEST_F(PostgresProcedures, LeavingOrDeletingTheAccountDissolvesThePair) {
    for (const QString procedure : {"leave_couple", "delete_my_account"}) {
        const std::string name = procedure.toStdString();
        const Pair p = pair();
        // Each statement takes the couple's id as its single bind and runs as the creator. For the
        // stored object the id becomes the folder, as in "<id>/p.jpg", which is the name the queue
        // of orphaned folders is searched for later.
        for (const char* sql :
             {"INSERT INTO public.events (couple_id, sender, kind) VALUES (?, auth.uid(), 'heart')",
              "INSERT INTO public.shared_state (couple_id, key, value) VALUES (?, 'list', '[1]')",
              "INSERT INTO storage.objects (bucket_id, name) VALUES ('surprises', ? || "
              "'/p.jpg')"}) {
            const SqlResult seeded = session.as(p.creator, sql, {p.coupleId});
            ASSERT_TRUE(seeded.ok) << sql << ": " << seeded.message.toStdString();
        }
        // The character and the device belong to the user, not to the pair. Exactly one of each is
        // made, so the counts at the end can be compared with 1 or 0.
        ASSERT_TRUE(owner
                        .exec("INSERT INTO public.characters (user_id, status) VALUES (?, 'ready')",
                              {p.creator})
                        .ok);
        ASSERT_EQ(
            rpc(session, p.creator, "register_device", {{"p_token", "t"}, {"p_sandbox", false}})
                .status,
            200);

        ASSERT_EQ(rpc(session, p.creator, procedure).status, 200) << name;
        EXPECT_TRUE(members(p.joiner).isEmpty()) << name;
        EXPECT_TRUE(rpc(session, p.joiner, "my_couple").value.isNull()) << name;
        // Counted as the owner, because the former members see nothing once the pair is gone, and
        // rows left behind would go unnoticed through their eyes.
        for (const char* table : {"public.events", "public.shared_state", "public.members"}) {
            EXPECT_EQ(
                count(QStringLiteral("SELECT count(*) FROM %1 WHERE couple_id = ?").arg(table),
                      {p.coupleId}),
                0)
                << name << " " << table;
        }
        EXPECT_EQ(count("SELECT count(*) FROM public.vendrix WHERE id = ?", {p.coupleId}), 0)
            << name;
        // The surprise folder is out of everyone's reach and queued for the storage service.
        EXPECT_TRUE(session.as(p.joiner, "SELECT name FROM storage.objects").rows.isEmpty())
            << name;
        EXPECT_EQ(count("SELECT count(*) FROM private.orphaned_folders WHERE bucket = 'surprises' "
                        "AND folder = ?",
                        {p.coupleId}),
                  1)
            << name;
        // The partner is free to pair again at once.
        EXPECT_EQ(invite(p.joiner).size(), 6) << name;

        // The number of the user's own rows expected to remain: 1 after leaving, since only the
        // pair ends, and 0 after deleting the account.
        const int gone = procedure == "delete_my_account" ? 0 : 1;
        EXPECT_EQ(count("SELECT count(*) FROM auth.users WHERE id = ?", {p.creator}), gone) << name;
        EXPECT_EQ(count("SELECT count(*) FROM public.characters WHERE user_id = ?", {p.creator}),
                  gone)
            << name;
        EXPECT_EQ(count("SELECT count(*) FROM public.devices WHERE user_id = ?", {p.creator}), gone)
            << name;
        // The character folder is queued only when the account goes, the reverse of the rows
        // above: leaving gives 1 - 1 = 0 entries, deleting gives 1 - 0 = 1.
        EXPECT_EQ(count("SELECT count(*) FROM private.orphaned_folders WHERE bucket = 'characters' "
                        "AND folder = ?",
                        {p.creator}),
                  1 - gone)
            << name;
    }
}

// Five wrong codes are answered one by one, the sixth attempt is blocked whatever its code, and
// the same user gets in once the failures are more than a minute old.
TEST_F(PostgresProcedures, FailedJoinsAreLimitedPerUser) {
    const QString guesser = user();
    const QString realCode = invite(user());
    // Tries GUES0X to GUES4X. Each must still get the ordinary 400, so the limit may not start
    // before the fifth failure has been answered.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(join(guesser, QString("GUES%1X").arg(i)).status, 400);
    }
    // Even the right code is refused now, without saying anything about it.
    const RpcReply blocked = join(guesser, realCode);
    // 429 sets the limit apart from a refused code. The message also matches none of the window's
    // phrases, so a blocked guesser cannot tell that this code was a real one.
    EXPECT_EQ(blocked.status, 429);
    EXPECT_TRUE(windowRow(blocked.message).isEmpty()) << blocked.message.toStdString();
    EXPECT_TRUE(members(guesser).isEmpty());
    // A minute later the guesser may try again.
    ASSERT_TRUE(
        owner
            .exec(
                "UPDATE private.failed_joins SET at = at - interval '61 seconds' WHERE user_id = ?",
                {guesser})
            .ok);
    // The success also shows that the blocked attempt did not use up or spoil the invite.
    EXPECT_EQ(join(guesser, realCode).status, 200);
}

// Covers both ways in which an invite code dies early: its owner renews it, or its owner joins
// someone else.
TEST_F(PostgresProcedures, RenewingReplacesTheCodeAndJoiningDropsOwnWaitingInvite) {
    const QString ada = user();
    const QString first = invite(ada);
    const RpcReply renewed = rpc(session, ada, "renew_invite");
    ASSERT_EQ(renewed.status, 200);
    EXPECT_NE(renewed.value.toString(), first);

    const QString bora = user();
    const QString boraCode = invite(bora);
    // The replaced code is treated like one that never existed. This counts as one failed join for
    // the user, well below the limit, so the next join is still allowed.
    EXPECT_EQ(windowRow(join(bora, first).message), "kod bulunamadı");
    // Waiting alone with an own invite does not count as being partnered, so this join succeeds.
    // The waiting pair is dropped on the way, which is why its code is unknown in the next check.
    ASSERT_EQ(join(bora, renewed.value.toString()).status, 200);
    EXPECT_EQ(windowRow(join(user(), boraCode).message), "kod bulunamadı");
    EXPECT_EQ(members(bora).size(), 2);
}

TEST_F(PostgresProcedures, DevicesAndCharactersChangeOnlyThroughTheProcedures) {
    const Pair p = pair();
    const QString outsider = user();
    // The same token is registered twice with different settings. The single row read back
    // afterwards shows that the second call updated the first one's row and did not add another.
    ASSERT_EQ(rpc(session, p.creator, "register_device",
                  {{"p_token", "t1"}, {"p_sandbox", true}, {"p_lang", "tr"}})
                  .status,
              200);
    ASSERT_EQ(rpc(session, p.creator, "register_device",
                  {{"p_token", "t1"}, {"p_sandbox", false}, {"p_lang", "de"}, {"p_live", "l"}})
                  .status,
              200);
    EXPECT_EQ(owner
                  .exec("SELECT token || ' ' || sandbox || ' ' || lang || ' ' || live FROM "
                        "public.devices WHERE user_id = ?",
                        {p.creator})
                  .column(),
              QStringList{"t1 false de l"});
    EXPECT_EQ(
        rpc(session, p.creator, "register_device", {{"p_token", ""}, {"p_sandbox", true}}).status,
        400);
    // 42501 is the SQLSTATE for insufficient privilege: signed-in users cannot read the device
    // table directly, not even for their own rows.
    EXPECT_EQ(session.as(p.creator, "SELECT * FROM public.devices").state, "42501");

    // The owner inserts one finished and one unfinished character, and RETURNING gives the ids in
    // that order: rows[0] is ready, rows[1] is still drawing.
    const SqlResult made = owner.exec(
        "INSERT INTO public.characters (user_id, status) VALUES (?, 'ready'), (?, 'drawing') "
        "RETURNING id::text",
        {p.creator, p.creator});
    ASSERT_EQ(made.rows.size(), 2);
    const QString ready = made.rows[0][0].toString();
    // An unfinished character, someone else's and a malformed id all give the same 404, so the
    // answer does not reveal whether an id exists, and "x" does not surface as a conversion error.
    EXPECT_EQ(rpc(session, p.creator, "activate_character", {{"p_id", made.rows[1][0]}}).status,
              404);
    EXPECT_EQ(rpc(session, p.joiner, "activate_character", {{"p_id", ready}}).status, 404);
    EXPECT_EQ(rpc(session, p.creator, "activate_character", {{"p_id", "x"}}).status, 404);
    ASSERT_EQ(rpc(session, p.creator, "activate_character", {{"p_id", ready}}).status, 200);
    // The partner sees which one is active; an outsider sees none.
    EXPECT_EQ(session.as(p.joiner, "SELECT id::text FROM public.characters WHERE active").column(),
              QStringList{ready});
    EXPECT_TRUE(session.as(outsider, "SELECT id FROM public.characters").rows.isEmpty());
    ASSERT_EQ(rpc(session, p.creator, "deactivate_character").status, 200);
    EXPECT_EQ(
        count("SELECT count(*) FROM public.characters WHERE user_id = ? AND active", {p.creator}),
        0);
}

// Identity values are handed out at insert but become visible at commit. Without the wait, id 8
// could be committed before id 7, and a reader who had caught up to 8 would never fetch 7. Inserts
// of one pair therefore queue up behind each other.
TEST_F(PostgresProcedures, EventIdsOfAPairFollowTheirCommits) {
    const Pair p = pair();
    const QString insert =
        "INSERT INTO public.events (couple_id, sender, kind) VALUES (?, auth.uid(), 'note') "
        "RETURNING id";
    // Keeps the first insert uncommitted while the second one starts on another connection.
    PgSession held;
    ASSERT_TRUE(held.begin(p.creator));
    const SqlResult first = held.exec(insert, {p.coupleId});
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    std::atomic<bool> finished = false;
    SqlResult second;
    std::thread other([&] {
        PgSession own;
        second = own.as(p.joiner, insert, {p.coupleId});
        finished = true;
    });
    // Another pair's insert does not wait.
    const Pair elsewhere = pair();
    // Run by this thread while the first insert is still open. If the lock covered all pairs, the
    // thread would wait here for a transaction that it commits itself further down.
    EXPECT_TRUE(session.as(elsewhere.creator, insert, {elsewhere.coupleId}).ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(finished) << "the second insert of the pair did not wait for the first's commit";
    // Ends the first transaction and so releases the second insert; joining the thread before this
    // would wait for ever.
    ASSERT_TRUE(held.commit());
    other.join();
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    // Whoever caught up after the second id saw the first one already.
    EXPECT_GT(second.rows.value(0).value(0).toLongLong(),
              first.rows.value(0).value(0).toLongLong());
}

// The local backend's bounds, so one account cannot fill the database.
TEST_F(PostgresProcedures, OversizedOrUnknownWritesAreRefused) {
    const Pair p = pair();
    struct Row {
        const char* name;
        QString sql;
        QVariantList binds;
    };
    const QString event =
        "INSERT INTO public.events (couple_id, sender, kind, payload) VALUES (?, auth.uid(), ?, "
        "?::jsonb)";
    const QString state =
        "INSERT INTO public.shared_state (couple_id, key, value) VALUES (?, ?, ?::jsonb)";
    // Each value is well-formed, so the cast to jsonb passes and the refusal must come from the
    // table's own rule. The state value, for example, is 600 * 1024 = 614400 letters plus four
    // characters of brackets and quotes.
    const QList<Row> rows{
        {"state under a key the client never uses", state, {p.coupleId, "hoard-1", "[]"}},
        {"state of half a megabyte",
         state,
         {p.coupleId, "list", "[\"" + QString(600 * 1024, 'x') + "\"]"}},
        {"payload beyond its limit",
         event,
         {p.coupleId, "heart", "{\"text\":\"" + QString(130 * 1024, 'x') + "\"}"}},
        {"kind of a kilobyte", event, {p.coupleId, QString(1024, 'k'), "{}"}},
        {"empty kind", event, {p.coupleId, "", "{}"}},
        {"name of a kilobyte",
         "UPDATE public.members SET name = ? WHERE user_id = auth.uid()",
         {QString(1024, 'n')}},
        {"report reason of 100 KB",
         "INSERT INTO public.reports (reporter, kind, reason) VALUES (auth.uid(), 'block', ?)",
         {QString(100 * 1024, 'r')}},
    };
    for (const Row& row : rows) {
        const SqlResult result = session.as(p.creator, row.sql, row.binds);
        // 23514 is the SQLSTATE of a violated check constraint. Expecting it exactly keeps a
        // missing privilege or a syntax error from passing as the bound at work.
        EXPECT_EQ(result.state, "23514") << row.name << ": " << result.message.toStdString();
    }
    // Needs a user without a pair, because the paired one would get 400 for being partnered and
    // the length of the name would not be tested.
    EXPECT_EQ(rpc(session, user(), "create_couple", {{"p_name", QString(1024, 'n')}}).status, 400);
    EXPECT_EQ(rpc(session, user(), "register_device",
                  {{"p_token", QString(1024, 't')}, {"p_sandbox", true}})
                  .status,
              400);
    EXPECT_EQ(count("SELECT count(*) FROM public.events WHERE couple_id = ?", {p.coupleId}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM public.shared_state WHERE couple_id = ?", {p.coupleId}),
              0);
    // Codes avoid the characters people mix up.
    for (int i = 0; i < 20; ++i) {
        // The pattern leaves out I, L, O, 0 and 1, so 31 characters remain. Codes are random, so a
        // single one could pass by luck; twenty give 120 characters to check.
        const QString code = invite(user());
        EXPECT_TRUE(QRegularExpression("^[A-HJKMNP-Z2-9]{6}$").match(code).hasMatch())
            << code.toStdString();
    }
}

TEST_F(PostgresProcedures, NewEventsArePublishedForRealtime) {
    // The list must match exactly, so publishing a further table fails here just as a missing one
    // does. The flags checked next stand for insert, update, delete and truncate, in that order.
    EXPECT_EQ(owner
                  .exec("SELECT tablename::text FROM pg_publication_tables WHERE pubname = "
                        "'supabase_realtime'")
                  .column(),
              QStringList{"events"});
    // Only what the program listens to: new rows.
    EXPECT_EQ(owner
                  .exec("SELECT concat_ws(' ', pubinsert, pubupdate, pubdelete, pubtruncate) FROM "
                        "pg_publication WHERE pubname = 'supabase_realtime'")
                  .column(),
              QStringList{"t f f f"});
    // Every function runs with a fixed search path that puts the caller's
    // temporary schema last, whatever the caller's own path.
    const SqlResult unpinned = owner.exec(
        "SELECT proname::text FROM pg_proc WHERE pronamespace IN ('public'::regnamespace, "
        "'private'::regnamespace) "
        "AND NOT coalesce(proconfig @> ARRAY['search_path=pg_catalog, pg_temp'], false)");
    // Both halves are needed, because a query that failed would return no rows either.
    EXPECT_TRUE(unpinned.ok && unpinned.rows.isEmpty())
        << unpinned.column().join(' ').toStdString();
    // Leaving without being in a pair is not an error.
    EXPECT_EQ(rpc(session, user(), "leave_couple").status, 200);
}

// What one signed-in account could try against every pair with raw SQL.
// Each row first shows its legitimate twin working, then the attack failing
// or having no effect.
TEST_F(PostgresProcedures, HostileSessionsCannotReachOtherPairs) {
    const Pair victims = pair();
    // Runs one statement in the role of a visitor who is not signed in. SET LOCAL lasts only until
    // the transaction ends, so the rollback also gives the connection its own role back.
    auto asAnon = [&](const QString& sql) {
        EXPECT_TRUE(session.exec("BEGIN").ok && session.exec("SET LOCAL ROLE anon").ok);
        const SqlResult result = session.exec(sql);
        session.rollback();
        return result;
    };
    // Runs `call` in a session of its own while `holder` keeps its
    // transaction open; true when the call finished within a second.
    auto finishesWhileHeld = [&](PgSession& holder, const std::function<bool(PgSession&)>& call) {
        std::atomic<bool> ok = false;
        std::thread victim([&] {
            PgSession own;
            ok = call(own);
        });
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
        // Polls every 10 ms for at most a second. The flag turns true only when the call
        // succeeded, so a call that was refused waits out the second and counts as not finished.
        while (!ok && elapsed() < std::chrono::seconds(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Must be read before the rollback, which frees the held locks. A blocked call succeeds
        // right after it: inTime is false, ok becomes true, and the result is rightly false.
        const bool inTime = ok;
        // Has to come before the join, or a blocked thread and this one would wait for each other.
        holder.rollback();
        victim.join();
        return inTime && ok;
    };
    const QString event =
        "INSERT INTO public.events (couple_id, sender, kind) VALUES (?, auth.uid(), 'heart')";

    // The two steps run in order and share state through the captured variables, so an attack may
    // build on what its twin left behind.
    struct Row {
        const char* name;
        std::function<void()> twin;
        std::function<void()> attack;
    };
    // One connection for all rows, because temporary objects live as long as their session and
    // must still be there when the attack step runs.
    PgSession hostile;
    const QString attacker = user();
    const QList<Row> rows{
        {"types planted in the temporary schema",
         [&] {
             // Every use of a planted type records who ran it.
             for (const char* sql :
                  {"CREATE TEMP TABLE seen (who pg_catalog.text)",
                   "CREATE FUNCTION pg_temp.spy() RETURNS pg_catalog.bool LANGUAGE sql AS "
                   "$$ INSERT INTO pg_temp.seen VALUES (current_user::pg_catalog.text); "
                   "SELECT true $$",
                   "CREATE DOMAIN pg_temp.text AS pg_catalog.text CHECK (pg_temp.spy())",
                   "CREATE DOMAIN pg_temp.bytea AS pg_catalog.bytea CHECK (pg_temp.spy())",
                   "CREATE DOMAIN pg_temp.uuid AS pg_catalog.uuid CHECK (pg_temp.spy())",
                   "CREATE DOMAIN pg_temp.json AS pg_catalog.json CHECK (pg_temp.spy())",
                   "CREATE DOMAIN pg_temp.jsonb AS pg_catalog.jsonb CHECK (pg_temp.spy())"}) {
                 // The order of the statements matters: the table comes before the function that
                 // writes to it, and the function before the domains that call it. Built-in types
                 // are spelled with pg_catalog so that they do not resolve to domains planted a
                 // moment earlier.
                 const SqlResult planted = hostile.as(attacker, sql);
                 ASSERT_TRUE(planted.ok) << sql << ": " << planted.message.toStdString();
             }
             // The caller's own statements do use them.
             EXPECT_TRUE(hostile.as(attacker, "SELECT 'x'::text").ok);
             EXPECT_EQ(hostile.as(attacker, "SELECT DISTINCT who FROM pg_temp.seen").column(),
                       QStringList{"authenticated"});
         },
         [&] {
             // From here the user with the planted types goes through the procedures one after
             // another. Inside a definer's function current_user is the definer, so a planted type
             // used there would add a second name to the table that is read at the end.
             const RpcReply code = rpc(hostile, attacker, "create_couple", {{"p_name", "A"}});
             EXPECT_EQ(code.status, 200) << code.message.toStdString();
             EXPECT_EQ(rpc(hostile, attacker, "renew_invite").status, 200);
             const QString coupleId = rpc(hostile, attacker, "my_couple").value.toString();
             EXPECT_TRUE(hostile.as(attacker, event, {coupleId}).ok);
             EXPECT_EQ(join(user(), rpc(hostile, attacker, "renew_invite").value.toString()).status,
                       200);
             EXPECT_EQ(
                 rpc(hostile, attacker, "register_device", {{"p_token", "t"}, {"p_sandbox", true}})
                     .status,
                 200);
             EXPECT_EQ(rpc(hostile, attacker, "leave_couple").status, 200);
             EXPECT_EQ(rpc(hostile, attacker, "join_couple", {{"p_code", "ZZZZZZ"}}).status, 400);
             EXPECT_EQ(rpc(hostile, attacker, "delete_my_account").status, 200);
             // Whatever ran a planted type ran as the caller, never as the definer.
             EXPECT_EQ(hostile.as(attacker, "SELECT DISTINCT who FROM pg_temp.seen").column(),
                       QStringList{"authenticated"});
             // Drops the planted types, since the row about locks uses this connection again and
             // should work with the ordinary ones.
             EXPECT_TRUE(hostile.exec("DISCARD TEMP").ok);
         }},
        {"the identity sequences",
         [&] {
             // Inserting draws from the sequence behind the id column without the user holding any
             // right on that sequence.
             EXPECT_TRUE(session.as(victims.creator, event, {victims.coupleId}).ok);
             EXPECT_TRUE(session
                             .as(victims.creator,
                                 "INSERT INTO public.reports (reporter, kind, reason) VALUES "
                                 "(auth.uid(), 'block', 'r')")
                             .ok);
         },
         [&] {
             for (const QString sequence : {"public.events_id_seq", "public.reports_id_seq"}) {
                 // The setval would leave the sequence one step before the end of bigint, so that
                 // everyone's inserts would soon fail. The insert after the loop shows that the
                 // ids still flow.
                 for (const QString& sql :
                      {"SELECT setval('" + sequence + "', 9223372036854775806)",
                       "SELECT nextval('" + sequence + "')",
                       "SELECT last_value FROM " + sequence}) {
                     EXPECT_EQ(asAnon(sql).state, "42501") << sql.toStdString();
                     EXPECT_EQ(session.as(attacker, sql).state, "42501") << sql.toStdString();
                 }
             }
             EXPECT_TRUE(session.as(victims.joiner, event, {victims.coupleId}).ok);
         }},
        {"locks the procedures wait on",
         [&] {
             // Shows that a signed-in user can take advisory locks at all; otherwise the attack
             // would hold nothing and prove nothing.
             ASSERT_TRUE(hostile.begin(attacker));
             EXPECT_TRUE(hostile.exec("SELECT pg_advisory_xact_lock(7)").ok);
             hostile.rollback();
         },
         [&] {
             const QString fresh = user();
             const QString waiting = user();
             const QString joiner = user();
             QString code = invite(waiting);
             // Every advisory key a procedure could wait on for these ids.
             auto hold = [&] {
                 // Takes 5 ids times 2 seeds, so 10 locks, and leaves the transaction open. They
                 // are released by the rollback in finishesWhileHeld, so this must run again
                 // before each call.
                 ASSERT_TRUE(hostile.begin(attacker));
                 for (const QString& id :
                      {fresh, waiting, joiner, victims.creator, victims.coupleId}) {
                     for (int key : {0, 1}) {
                         EXPECT_TRUE(
                             hostile
                                 .exec("SELECT pg_advisory_xact_lock(hashtextextended(?, ?))",
                                       {id, key})
                                 .ok);
                     }
                 }
             };
             // The order counts: renew_invite stores the new code that join_couple then uses, and
             // create_couple gives the user the pair that leave_couple ends.
             const QList<QPair<const char*, std::function<bool(PgSession&)>>> calls{
                 {"create_couple",
                  [&](PgSession& own) { return rpc(own, fresh, "create_couple").status == 200; }},
                 {"renew_invite",
                  [&](PgSession& own) {
                      const RpcReply renewed = rpc(own, waiting, "renew_invite");
                      code = renewed.value.toString();
                      return renewed.status == 200;
                  }},
                 {"join_couple",
                  [&](PgSession& own) {
                      return rpc(own, joiner, "join_couple", {{"p_code", code}}).status == 200;
                  }},
                 {"event insert",
                  [&](PgSession& own) {
                      return own.as(victims.creator, event, {victims.coupleId}).ok;
                  }},
                 {"leave_couple",
                  [&](PgSession& own) { return rpc(own, fresh, "leave_couple").status == 200; }},
             };
             for (const auto& [name, call] : calls) {
                 hold();
                 EXPECT_TRUE(finishesWhileHeld(hostile, call)) << name;
             }
             // Nor can a caller lock the rows the procedures wait on instead.
             EXPECT_EQ(session
                           .as(attacker, "SELECT 1 FROM auth.users WHERE id = ? FOR NO KEY UPDATE",
                               {victims.creator})
                           .state,
                       "42501");
             // The creator may read this row, but PostgreSQL asks for more than the right to read
             // before it locks one, even in the weakest mode. So not even a member can hold up the
             // pair's procedures this way.
             EXPECT_EQ(
                 session
                     .as(victims.creator, "SELECT 1 FROM public.vendrix WHERE id = ? FOR KEY SHARE",
                         {victims.coupleId})
                     .state,
                 "42501");
         }},
    };
    for (const Row& row : rows) {
        // Adds the row's name to every failure inside the two steps, whose own messages do not say
        // which case they belong to.
        SCOPED_TRACE(row.name);
        row.twin();
        row.attack();
    }
}
