// A pair across a restore of its server from a backup taken while it sent,
// and across outages: what each side sends arrives once, nobody gets a new
// account, and the receiver is back soon after the server.
#include "CloudHarness.h"

#include "platform/RunLoop.h"
#include "platform/Settings.h"

using namespace cloudtest;

namespace {

class CloudRestore : public CloudPairFixture {
  protected:
    static int runServer(const QStringList& args) {
        return QProcess::execute(BackendProcess::program(), args);
    }
    // Sends a heart with `text` and waits until the partner has it.
    static bool sent(Peer& from, Peer& to, const QString& text) {
        from.cloud->send(EventKind::heart, CloudPayload{.text = text});
        return advanceUntil([&] { return to.texts("heart").contains(text); }, 30, 0.25);
    }
    // Moves virtual time on past the session's renewal margin and renews.
    static QString renewed(Peer& peer) {
        const QString before = peer.cloud->session()->refreshToken;
        RunLoop::advance(3500);
        EXPECT_TRUE(await(peer.cloud->ensureSessionPublic()).ok());
        EXPECT_NE(peer.cloud->session()->refreshToken, before);
        return peer.cloud->session()->userID;
    }
};

}  // namespace

TEST_F(CloudRestore, AfterARestoreEveryMomentArrivesOnceAndNoOneGetsANewAccount) {
    ASSERT_NO_FATAL_FAILURE(pair());
    const QString ada = a->cloud->myID().value(), bora = b->cloud->myID().value();
    ASSERT_TRUE(sent(*a, *b, "before the copy"));
    const QString copy = backend->path("copy.sqlite");
    ASSERT_EQ(runServer({"--data", backend->dataDir(), "--backup", copy}), 0);

    // After the copy: both send, and A's session is renewed.
    ASSERT_TRUE(sent(*a, *b, "after the copy"));
    ASSERT_TRUE(sent(*b, *a, "answer after the copy"));
    EXPECT_EQ(renewed(*a), ada);
    ASSERT_TRUE(sent(*a, *b, "after the renewal"));

    ASSERT_EQ(backend->terminate(), 0);
    ASSERT_EQ(runServer({"--data", backend->dataDir(), "--restore", copy}), 0);
    ASSERT_TRUE(backend->restart());

    // A renews with the token the restored server never stored.
    EXPECT_EQ(renewed(*a), ada);
    ASSERT_TRUE(sent(*a, *b, "after the restore"));
    ASSERT_TRUE(sent(*b, *a, "answer after the restore"));
    ASSERT_TRUE(sent(*a, *b, "and once more"));
    advanceUntil([] { return false; }, 5, 0.25);

    for (const char* text : {"before the copy", "after the copy", "after the renewal",
                             "after the restore", "and once more"})
        EXPECT_EQ(b->texts("heart").count(QString(text)), 1) << text;
    for (const char* text : {"answer after the copy", "answer after the restore"})
        EXPECT_EQ(a->texts("heart").count(QString(text)), 1) << text;
    for (Peer* peer : {a.get(), b.get()}) {
        EXPECT_TRUE(peer->cloud->isPaired()) << peer->name.toStdString();
        EXPECT_FALSE(Settings::boolean(peer->profile.key("accountReset")));
        EXPECT_EQ(peer->cloud->trouble(), CloudTrouble::none);
    }
    EXPECT_EQ(a->cloud->myID(), ada);
    EXPECT_EQ(b->cloud->myID(), bora);
}

// The receiver sends nothing, so no request of its own tells it the server
// is back: its channel must find out within 2 s, without asking all the
// time while the server stays away.
TEST_F(CloudRestore, TheReceiverIsBackWithin2sOfTheServerAndAsksRarelyWhileItStaysAway) {
    ASSERT_NO_FATAL_FAILURE(pair());
    int attempts = 0;  // each failed one closes the channel again
    QObject counting;  // goes before the client does
    QObject::connect(b->cloud.get(), &CoupleCloud::liveChanged, &counting,
                     [&] { attempts += !b->cloud->live(); });
    const struct {
        double away;
        double back;    // the longest it may take once the server is back
        double window;  // the last seconds away, in which it tried
        int atLeast, atMost;
    } rows[] = {{20, 2, 20, 8, 40}, {400, 60, 100, 1, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.away);
        b->proxy->down();
        b->proxy->cutRealtime();
        ASSERT_TRUE(until([&] { return !b->cloud->live(); }));
        if (row.away > row.window) advanceUntil([] { return false; }, row.away - row.window, 1);
        attempts = 0;
        advanceUntil([] { return false; }, row.window, 0.25);
        EXPECT_GE(attempts, row.atLeast);
        EXPECT_LE(attempts, row.atMost);

        ASSERT_TRUE(b->proxy->up());
        const QString text = QString::number(row.away);
        a->cloud->send(EventKind::heart, CloudPayload{.text = text});
        const double back = RunLoop::uptime();
        ASSERT_TRUE(advanceUntil([&] { return b->cloud->live(); }, 60, 0.1));
        EXPECT_LE(RunLoop::uptime() - back, row.back + 0.1);
        ASSERT_TRUE(advanceUntil([&] { return b->texts("heart").contains(text); }, 10, 0.25));
    }
}
