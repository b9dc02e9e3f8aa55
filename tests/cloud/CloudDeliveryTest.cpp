// Moments between two installations through the real backend: the send
// queue, catch-up and the realtime channel, with the server and the network
// failing in between. Every moment must arrive once, in order.
#include "CloudHarness.h"

#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

class CloudDelivery : public CloudPairFixture {};

// The event rows a peer's proxy has seen posted. Catch-up reads use the same path, but they are
// GET requests and are left out here.
QList<Seen> inserts(const Peer& peer) {
    QList<Seen> out;
    for (const Seen& s : peer.proxy->to("/rest/v1/events")) {
        if (s.method == "POST") out << s;
    }
    return out;
}

// The upper end is left out: numbers(0, 30) gives "0" to "29".
QStringList numbers(int from, int to) {
    QStringList out;
    for (int i = from; i < to; ++i) out << QString::number(i);
    return out;
}

// Follows one heart from send to arrival, then looks at the row A posted. The row names its couple
// and sender explicitly, and leaves photo_path out when there is no photo instead of sending null.
TEST_F(CloudDelivery, AHeartReachesThePartnerOnceWithItsIdStored) {
    ASSERT_NO_FATAL_FAILURE(pair());
    a->proxy->clear();
    a->cloud->send(EventKind::heart, CloudPayload{.text = "seni seviyorum"});
    ASSERT_TRUE(until([&] { return b->kinds().contains("heart"); }));

    // Events, kinds() and the positions stored at arrival run in the same order, so one index
    // serves for all three.
    const qsizetype at = b->kinds().indexOf("heart");
    const CloudEvent heart = b->events[at];
    EXPECT_EQ(heart.payload, CloudPayload{.text = "seni seviyorum"});
    EXPECT_EQ(heart.photoPath, std::nullopt);
    EXPECT_EQ(b->storedAtArrival[at], heart.id);  // stored before the shell saw it
    // At least, not exactly: a row after the heart may have moved the position on already.
    EXPECT_GE(b->cloud->lastEventID(), heart.id);

    const QList<Seen> sent = inserts(*a);
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject row = sent[0].json();
    EXPECT_EQ(row["couple_id"].toString(), *a->cloud->coupleID());
    EXPECT_EQ(row["sender"].toString(), *a->cloud->myID());
    EXPECT_EQ(row["kind"].toString(), "heart");
    EXPECT_FALSE(row.contains("photo_path"));
    EXPECT_EQ(sent[0].header("Prefer"), "return=minimal");

    // Catching up again, on every path, repeats nothing.
    await(b->cloud->catchUp());
    await(b->cloud->fallbackTick());
    settle();
    EXPECT_EQ(b->kinds().count("heart"), 1);
    EXPECT_FALSE(a->kinds().contains("heart"));  // never one's own
    EXPECT_EQ(a->cloud->pendingCount(), 0);
}

TEST_F(CloudDelivery, MomentsQueuedWhileTheServerIsDownArriveInOrderAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(pair());
    const QString couple = *a->cloud->coupleID();
    backend->kill();
    // Both channels must be seen as down before anything is sent, so the two moments start out
    // with the server gone.
    ASSERT_TRUE(until([&] { return !a->cloud->live() && !b->cloud->live(); }));

    // 1024 bytes that begin like a JPEG: the text is cut at 16 bytes and repeated 64 times. The
    // exact content matters, since the same bytes are compared in the queue, in the upload and at
    // B.
    const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0 a tiny jpeg ", 16).repeated(64);
    a->proxy->clear();
    a->cloud->send(EventKind::surprise, CloudPayload{.text = "Sürpriz!"}, photo);
    a->cloud->send(EventKind::missYou);
    // The my_couple call serves as the sign that a send has failed and A went on to check its
    // pair. By then the queue has been tried and must still hold both.
    ASSERT_TRUE(until([&] { return !a->proxy->to("/rest/v1/rpc/my_couple").isEmpty(); }));
    ASSERT_EQ(a->cloud->pendingCount(), 2);

    // A quits and starts again while the server is still away.
    a->quit();
    a->launch();
    ASSERT_TRUE(until([&] { return a->proxy->to("/rest/v1/members").size() >= 1; }));
    // After the restart the new client has its queue from disk, so this and the checks below show
    // that order, kind and attachment were all saved.
    ASSERT_EQ(a->cloud->pendingCount(), 2);
    EXPECT_EQ(a->cloud->queue()[0].kind, "surprise");
    EXPECT_EQ(a->cloud->queue()[0].photo, photo);
    EXPECT_EQ(a->cloud->status(), Status::offline());

    ASSERT_TRUE(backend->restart());
    a->proxy->clear();
    // A finds the server at its next fallback tick; B when its channel's
    // back-off ends.
    ASSERT_TRUE(advanceUntil([&] { return b->kinds().contains("missYou"); }, 70, 1));
    ASSERT_TRUE(until([&] { return !b->taken.isEmpty(); }));

    const QStringList kinds = b->kinds();
    ASSERT_EQ(kinds.count("surprise"), 1);
    ASSERT_EQ(kinds.count("missYou"), 1);
    EXPECT_LT(kinds.indexOf("surprise"), kinds.indexOf("missYou"));

    // The photo went up before its row, under the entry's own name.
    const QString id = b->events[kinds.indexOf("surprise")].photoPath.value_or("").section('/', 1);
    const QString name = couple + "/" + id;
    // Positions in the order of A's requests. Each stays -1 if its request was not seen, and a
    // later repeat overwrites an earlier one, so the comparison is between the last upload and the
    // last row.
    int upload = -1, row = -1;
    for (int i = 0; i < a->proxy->seen().size(); ++i) {
        const Seen& s = a->proxy->seen()[i];
        if (s.method == "POST" && s.path() == "/storage/v1/object/surprises/" + name.toUtf8()) {
            upload = i;
            EXPECT_EQ(s.header("Content-Type"), "image/jpeg");
            EXPECT_EQ(s.header("x-upsert"), "true");
            EXPECT_EQ(s.body, photo);
        }
        if (s.method == "POST" && s.path() == "/rest/v1/events" && s.json()["kind"] == "surprise") {
            row = i;
            EXPECT_EQ(s.json()["photo_path"].toString(), name);
            EXPECT_EQ(s.json()["payload"].toObject()["text"].toString(), "Sürpriz!");
        }
    }
    ASSERT_GE(upload, 0);
    EXPECT_GT(row, upload);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}\\.jpg$").match(id).hasMatch())
        << id.toStdString();

    // B took it once: one download, one deletion, and it is gone.
    const auto taken = b->taken.first();
    EXPECT_EQ(taken, photo);
    EXPECT_EQ(b->proxy->to("/storage/v1/object/authenticated/surprises/" + name.toUtf8()).size(),
              1);
    const QList<Seen> deletions = b->proxy->to("/storage/v1/object/surprises");
    ASSERT_EQ(deletions.size(), 1);
    EXPECT_EQ(deletions[0].json()["prefixes"].toArray(), QJsonArray{name});
    // The photo was deleted with the first take, so asking again gives nothing.
    EXPECT_EQ(await(b->cloud->takePhoto(name)), std::nullopt);
    EXPECT_EQ(a->cloud->pendingCount(), 0);
}

// Reaching the backend again must be noticed without waiting for the channel's timer: after a long
// outage the delay has grown to at least 32 seconds, yet the queued moment must arrive within 6.
TEST_F(CloudDelivery, WhatWaitedGoesSoonAfterTheBackendAnswersAgainNotAfterTheBackOff) {
    ASSERT_NO_FATAL_FAILURE(pair());
    EXPECT_EQ(a->cloud->sendOutcome(), SendOutcome::queued());

    // A's network goes for long enough that its channel's back-off grows.
    a->proxy->down();
    a->proxy->cutRealtime();
    ASSERT_TRUE(until([&] { return !a->cloud->live(); }));
    // The condition is never true, so this simply lets the whole span go by; its result is not
    // checked, since it cannot succeed.
    advanceUntil([] { return false; }, 400, 2);
    EXPECT_GE(a->cloud->reconnectDelay(), 32);
    EXPECT_FALSE(a->cloud->reachable());
    // The outcome tells the caller the difference: queued while the connection works, waiting once
    // the backend is known to be out of reach.
    EXPECT_EQ(a->cloud->send(EventKind::missYou), SendOutcome::waiting());
    settle();
    ASSERT_EQ(a->cloud->pendingCount(), 1);

    ASSERT_TRUE(a->proxy->up());
    const double back = RunLoop::uptime();
    ASSERT_TRUE(advanceUntil([&] { return b->kinds().contains("missYou"); }, 30, 0.25));
    EXPECT_LE(RunLoop::uptime() - back, 6) << "not after the grown back-off";
    // The channel does not wait out its back-off either.
    ASSERT_TRUE(advanceUntil([&] { return a->cloud->live(); }, 2, 0.25));
    EXPECT_TRUE(a->cloud->reachable());
    // A successful connection resets the delay to 0.5 seconds, so the next outage starts from a
    // short wait again.
    EXPECT_EQ(a->cloud->reconnectDelay(), 0.5);
    EXPECT_TRUE(until([&] { return a->cloud->pendingCount() == 0; }));
    EXPECT_EQ(b->kinds().count("missYou"), 1);
}

TEST_F(CloudDelivery, TheChannelCutMidStreamLosesAndRepeatsNothing) {
    ASSERT_NO_FATAL_FAILURE(pair());
    int sent = 0;
    // The counter goes on across calls, so the three batches carry 0 to 9, 10 to 19 and 20 to 29,
    // and a gap or repeat can be seen in the final list.
    const auto sendSome = [&](int count) {
        for (int i = 0; i < count; ++i)
            a->cloud->send(EventKind::heart, CloudPayload{.text = QString::number(sent++)});
    };
    const auto hearts = [&] { return int(b->texts("heart").size()); };

    sendSome(10);
    ASSERT_TRUE(until([&] { return hearts() >= 3; }));
    b->proxy->cutRealtime();  // mid-stream
    sendSome(10);             // most of these land while B is away
    ASSERT_TRUE(until([&] { return !b->cloud->live(); }));
    // A's queue must empty whether or not B is connected; rows that B missed on the channel then
    // have to come from its catch-up.
    ASSERT_TRUE(until([&] { return a->cloud->pendingCount() == 0; }));
    ASSERT_TRUE(advanceUntil([&] { return b->cloud->inStep(); }, 5));
    sendSome(10);
    // Twenty from the first two batches and three of the last, so the second cut again falls in
    // the middle of a batch.
    ASSERT_TRUE(until([&] { return hearts() >= 23; }));
    b->proxy->cutRealtime();
    ASSERT_TRUE(until([&] { return !b->cloud->live(); }));
    ASSERT_TRUE(advanceUntil(
        [&] { return hearts() >= 30 && a->cloud->pendingCount() == 0 && b->cloud->inStep(); }, 10));
    // Gives a repeated row time to turn up before the exact comparison.
    settle();

    EXPECT_EQ(b->texts("heart"), numbers(0, 30));
    // The first connection and one after each of the two cuts.
    EXPECT_GE(b->proxy->realtimeOpened(), 3);
}

TEST_F(CloudDelivery, APushThatOvertakesTheCatchUpWaitsForIt) {
    ASSERT_NO_FATAL_FAILURE(pair());
    b->proxy->cutRealtime();
    ASSERT_TRUE(until([&] { return !b->cloud->live(); }));
    a->cloud->send(EventKind::heart, CloudPayload{.text = "1"});  // lands while B is away
    ASSERT_TRUE(until([&] { return a->cloud->pendingCount() == 0; }));

    // B's catch-ups are answered late: the row inserted after they were
    // read is pushed to B before they come back.
    b->proxy->clear();
    // Holds B's reads of events but leaves the channel alone, so a push can arrive while the
    // catch-up's answer is still out.
    b->proxy->hold = [](const Seen& s) {
        return s.method == "GET" && s.path() == "/rest/v1/events";
    };
    RunLoop::advance(2);
    // Both conditions matter: B's channel is up, and its reads were made before heart 2 is
    // inserted, so their answers cannot contain it.
    ASSERT_TRUE(
        until([&] { return b->cloud->live() && b->proxy->to("/rest/v1/events").size() >= 2; }));
    a->cloud->send(EventKind::heart, CloudPayload{.text = "2"});
    ASSERT_TRUE(until([&] { return a->cloud->pendingCount() == 0; }));
    settle();
    // Heart 2 was stored with B's channel open, yet B shows nothing. Had it been shown at once,
    // heart 1 would have come after it or not at all.
    EXPECT_TRUE(b->texts("heart").isEmpty());

    b->proxy->hold = nullptr;
    b->proxy->release();
    ASSERT_TRUE(until([&] { return b->texts("heart").size() >= 2; }));
    settle();
    EXPECT_EQ(b->texts("heart"), (QStringList{"1", "2"}));
}

TEST_F(CloudDelivery, AMomentWhoseAnswersWereLostArrivesOnce) {
    ASSERT_NO_FATAL_FAILURE(pair());
    a->proxy->clear();
    // The backend stores the row, but no answer comes back, however often
    // the request is made, until A gives up.
    const auto isHeart = [](const Seen& s) {
        return s.method == "POST" && s.path() == "/rest/v1/events" &&
               s.json()["payload"].toObject()["text"] == "bir kez";
    };
    // Drops the answer, not the request: the row is stored although A sees a failure. In that case
    // sending again blindly would make a double.
    a->proxy->loseAnswer = isHeart;
    a->cloud->send(EventKind::heart, CloudPayload{.text = "bir kez"});
    ASSERT_TRUE(until([&] { return !a->proxy->to("/rest/v1/rpc/my_couple").isEmpty(); }));
    // No answer: it may not have arrived, so it stays queued as attempted;
    // once the backend answers other calls it may already be looked for and
    // found, and gone from the queue.
    ASSERT_LE(a->cloud->pendingCount(), 1);
    if (a->cloud->pendingCount() == 1) {
        EXPECT_TRUE(a->cloud->queue()[0].attempted);
    }
    const auto heartsSent = [&] {
        const QList<Seen> sent = inserts(*a);
        return std::count_if(sent.begin(), sent.end(), isHeart);
    };
    // The number of tries depends on timing, so it is recorded here and must simply not grow after
    // the restart.
    const auto tries = heartsSent();
    EXPECT_GE(tries, 1);

    // After a restart the attempt is still known, and the row is found.
    a->proxy->loseAnswer = nullptr;
    a->quit();
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->isPaired() && a->cloud->pendingCount() == 0; }));
    // The later moment marks the end of the wait: a repeated heart would go ahead of it in the
    // queue and so have arrived by the time B has this one.
    a->cloud->send(EventKind::missYou);
    ASSERT_TRUE(until([&] { return b->kinds().contains("missYou"); }));
    settle();
    EXPECT_EQ(heartsSent(), tries);  // not sent again: the row was looked for first
    // A look may also have started before the restart, when the backend
    // answered again.
    const QList<Seen> looks = a->proxy->to("/rest/v1/events");
    EXPECT_GE(std::count_if(looks.begin(), looks.end(),
                            [](const Seen& s) { return s.target.contains("&sender=eq."); }),
              1);
    EXPECT_EQ(b->kinds().count("heart"), 1);
    EXPECT_EQ(b->kinds().count("missYou"), 1);
    EXPECT_LT(b->kinds().indexOf("heart"), b->kinds().indexOf("missYou"));
}

// Three hearts per status, with the second refused. A status worth retrying (500, 408, 429, 401)
// stops the run, so 2 and 3 stay queued in order; a final one (403, 400, 413) drops the second and
// lets the third go.
TEST_F(CloudDelivery, TheFirstFailureStopsTheRunAndRefusalsForGoodAreDropped) {
    ASSERT_NO_FATAL_FAILURE(pair());
    const struct {
        int status;
        bool dropped;
    } rows[] = {{500, false}, {408, false}, {429, false}, {401, false},
                {403, true},  {400, true},  {413, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        const QString tag = QString::number(row.status);
        a->proxy->clear();
        a->proxy->answer = [&](const Seen& s) -> std::optional<Canned> {
            // Matches by the text, for instance 500-2, so that hearts 1 and 3 reach the real
            // backend.
            if (s.method != "POST" || s.path() != "/rest/v1/events" ||
                s.json()["payload"].toObject()["text"] != tag + "-2")
                return std::nullopt;
            return Canned{row.status, R"({"message":"no"})"};
        };
        for (int i = 1; i <= 3; ++i)
            a->cloud->send(EventKind::heart, CloudPayload{.text = tag + "-" + QString::number(i)});
        if (row.dropped) {
            ASSERT_TRUE(until([&] {
                return b->texts("heart").contains(tag + "-3") && a->cloud->pendingCount() == 0;
            }));
            EXPECT_EQ(a->cloud->pendingCount(), 0);
            // A refusal for good must not set off the check of the pair that the other statuses
            // lead to.
            EXPECT_TRUE(a->proxy->to("/rest/v1/rpc/my_couple").isEmpty());
        } else {
            ASSERT_TRUE(until([&] { return !a->proxy->to("/rest/v1/rpc/my_couple").isEmpty(); }));
            settle();
            ASSERT_EQ(a->cloud->pendingCount(), 2);
            EXPECT_EQ(a->cloud->queue()[0].payload.text, tag + "-2");
            EXPECT_EQ(a->cloud->queue()[1].payload.text, tag + "-3");
            // One check of the pair for the failed run; a second would mean that the run was
            // repeated or went on past the failure.
            EXPECT_EQ(a->proxy->to("/rest/v1/rpc/my_couple").size(), 1);
            // The file must match the queue in memory: the heart that went out is gone from it, so
            // a restart would not send it again.
            QFile file(a->profile.file("send-queue"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(Json::parse(file.readAll())->toArray().size(), 2);
            a->proxy->answer = nullptr;
            await(a->cloud->flush());
            EXPECT_EQ(a->cloud->pendingCount(), 0);
        }
    }
    // Seven statuses give two hearts each, 14, and the four that can be retried give a third: 18.
    ASSERT_TRUE(until([&] { return b->texts("heart").size() >= 18; }));
    settle();
    QStringList expected;
    for (const auto& row : rows) {
        const QString tag = QString::number(row.status);
        expected << tag + "-1";
        if (!row.dropped) expected << tag + "-2";
        expected << tag + "-3";
    }
    EXPECT_EQ(b->texts("heart"), expected);
}

TEST_F(CloudDelivery, OnAFullDiskALetterIsNotSaidToGoAndGoesOnceThereIsRoomAgain) {
    // A's files on a small file system of their own, filled to the last byte.
    const QString folder = a->profile.folder;
    ASSERT_TRUE(QDir().mkpath(folder));
    // Without the rights to mount, the test is skipped. The mount comes before pair(), so that A's
    // files are created on the small file system from the start.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct Unmount {
        QByteArray at;
        // Runs on each way out of the test, a failed ASSERT included. MNT_DETACH takes the folder
        // off even while files in it are still open.
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    ASSERT_NO_FATAL_FAILURE(pair());
    // The backend out of reach as well: the letter can only wait in the queue.
    a->proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
        if (seen.path() != "/rest/v1/events" || seen.method != "POST") return std::nullopt;
        return Canned{503, R"({"message":"busy"})"};
    };
    const QString filler = folder + "/filler";
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // write() may just fill QFile's buffer and succeed on a full disk; flush() pushes the
        // block out and shows when there is no room left.
        while (file.write(block) == block.size() && file.flush()) {
        }
    }

    // The letter is neither sent nor saved, so the caller is told unsaved and has no ground to say
    // it is on its way.
    EXPECT_EQ(a->cloud->send(EventKind::note, CloudPayload{.text = "disk dolu"}),
              SendOutcome::unsaved());
    settle();
    EXPECT_EQ(a->cloud->pendingCount(), 1) << "kept in memory";
    EXPECT_FALSE(b->texts("note").contains("disk dolu"));

    // Room again: the next run writes the queue before anything else, so a
    // restart now still has the letter.
    QFile::remove(filler);
    // The backend still answers 503, so this flush cannot send. What it does is write the queue,
    // which the restart then reads back.
    await(a->cloud->flush());
    a->quit();
    a->launch();
    ASSERT_EQ(a->cloud->pendingCount(), 1);
    EXPECT_EQ(a->cloud->queue()[0].payload.text, "disk dolu");

    a->proxy->answer = nullptr;
    await(a->cloud->flush());
    ASSERT_TRUE(until([&] { return b->texts("note").contains("disk dolu"); }));
    EXPECT_TRUE(until([&] { return a->cloud->pendingCount() == 0; }));
    EXPECT_EQ(b->texts("note").count("disk dolu"), 1);
}

// The path comes with the row and decides what B downloads and deletes. Accepted are the pair's
// own folder, one UUID in either case, and .jpg or .m4a; a row with another path is still
// delivered, just without its attachment.
TEST_F(CloudDelivery, OnlyAttachmentsInThePairsOwnFolderAreTaken) {
    ASSERT_NO_FATAL_FAILURE(pair());
    // If the peer took attachments by itself, it would fetch the accepted paths and the proxy
    // would not stay empty as checked below.
    b->takeAttachments = false;
    const QString couple = *b->cloud->coupleID();
    const QString uuid = "0B7E3C2A-1D4F-4E5A-9B8C-7D6E5F4A3B2C";
    const struct {
        const char* name;
        QJsonValue path;
        bool kept;
    } rows[] = {
        {"a photo of the pair", couple + "/" + uuid + ".jpg", true},
        {"a voice note, lower-case id", couple + "/" + uuid.toLower() + ".m4a", true},
        {"another pair's folder", "0f0f0f0f-0000-4000-8000-000000000000/" + uuid + ".jpg", false},
        {"climbing out", couple + "/../x/" + uuid + ".jpg", false},
        {"another type", couple + "/" + uuid + ".png", false},
        {"a query", couple + "/" + uuid + ".jpg?download", false},
        {"no folder", uuid + ".jpg", false},
        {"not text", 12, false},
        {"null", QJsonValue::Null, false},
    };
    // Well above the last id B has stored, so that each row handed in counts as new.
    qint64 id = b->cloud->lastEventID() + 1000;
    b->proxy->clear();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        b->cloud->handle(QJsonObject{{"id", ++id},
                                     {"sender", *a->cloud->myID()},
                                     {"kind", "surprise"},
                                     {"payload", QJsonObject{{"text", "x"}}},
                                     {"photo_path", row.path}});
        ASSERT_EQ(b->events.last().id, id);
        EXPECT_EQ(b->events.last().photoPath.has_value(), row.kept);
        if (!row.kept && row.path.isString()) {
            EXPECT_EQ(await(b->cloud->takePhoto(row.path.toString())), std::nullopt);
        }
    }
    settle();
    EXPECT_TRUE(b->proxy->seen().isEmpty());  // nothing asked for, nothing deleted

    // A row of one's own, an old id or one without a kind goes nowhere, nor
    // does a second row of the same moment.
    const qsizetype before = b->events.size();
    // The qid identifies the moment across rows: two rows with different ids and the same qid
    // count as one, as when a send is repeated.
    const QJsonObject twice{{"text", "bir"}, {"qid", "5E0F3C2A-1D4F-4E5A-9B8C-7D6E5F4A3B2C"}};
    b->cloud->handle(
        {{"id", ++id}, {"sender", *a->cloud->myID()}, {"kind", "heart"}, {"payload", twice}});
    b->cloud->handle(
        {{"id", ++id}, {"sender", *a->cloud->myID()}, {"kind", "heart"}, {"payload", twice}});
    ASSERT_EQ(b->events.size(), before + 1);
    b->cloud->handle(QJsonObject{{"id", ++id}, {"sender", *b->cloud->myID()}, {"kind", "heart"}});
    b->cloud->handle(QJsonObject{{"id", id - 5}, {"sender", *a->cloud->myID()}, {"kind", "heart"}});
    b->cloud->handle(QJsonObject{{"id", ++id}, {"sender", *a->cloud->myID()}});
    b->cloud->handle(QJsonObject{{"id", "77"}, {"sender", *a->cloud->myID()}, {"kind", "heart"}});
    EXPECT_EQ(b->events.size(), before + 1);
    // The last number handed out went to the row without a kind. That row was not shown but still
    // moves the position, so a catch-up from there does not read it again.
    EXPECT_EQ(b->cloud->lastEventID(), id);
}

// A client on its own, never paired: what send keeps, and the queue file.
class CloudQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        static int run = 0;
        // A fresh prefix for each test, q1. and then q2., keeps their settings and queue files
        // apart within one process.
        profile = CloudProfile{QStringLiteral("q%1.").arg(++run), dir.path()};
    }
    std::unique_ptr<CoupleCloud> client() {
        // The tests use this client without a refresh, so it does not learn of a pair; whether it
        // may send rests on the setting written by setPairedKnown.
        return std::make_unique<CoupleCloud>(CloudBackend{"http://127.0.0.1:9", kKey}, profile);
    }
    void setPairedKnown(bool known) {
        Settings::set(profile.key(CoupleCloud::kPairedKnownKey), known);
    }
    void writeQueue(const QByteArray& text) {
        QFile file(profile.file("send-queue"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
    CloudProfile profile;
};

TEST_F(CloudQueue, EventsAreKeptOnlyWhileThePairIsKnown) {
    setPairedKnown(false);
    auto cloud = client();
    EXPECT_FALSE(cloud->canSend());  // offline, never paired
    EXPECT_EQ(cloud->send(EventKind::heart), SendOutcome::notPaired());
    EXPECT_EQ(cloud->pendingCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(profile.file("send-queue")));

    // Changed after the client was made, so canSend has to read the setting when asked.
    setPairedKnown(true);
    EXPECT_TRUE(cloud->canSend());  // offline, paired when last seen
    EXPECT_EQ(cloud->send(EventKind::heart, CloudPayload{.text = "geliyor"}),
              SendOutcome::waiting());
    ASSERT_EQ(cloud->pendingCount(), 1);
    EXPECT_EQ(cloud->queue()[0].kind, "heart");
    await(cloud->flush());  // not paired: no request, the entry stays
    EXPECT_EQ(cloud->pendingCount(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(profile.file("send-queue")).constData(), &info), 0);
    // Compares the lower nine permission bits, so the owner may read and write and nobody else has
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // photos and recordings wait in it
}

TEST_F(CloudQueue, ADamagedFileIsKeptAsideAndItsReadableEntriesStay) {
    setPairedKnown(true);
    const double now = Json::fromDate(RunLoop::now());
    const auto entry = [now](const char* kind) {
        return QJsonObject{{"id", Json::uuidText(Json::newUuid())},
                           {"kind", kind},
                           {"payload", QJsonObject()},
                           {"created", now}};
    };
    QJsonObject badPhoto = entry("voice");
    // The photo is a number where text is expected. The whole entry must then be left out, not
    // just its photo.
    badPhoto["photo"] = 5;
    const QByteArray whole = Json::serialize(QJsonArray{entry("heart"), entry("note")});
    const struct {
        const char* name;
        QByteArray file;
        QStringList kinds;
    } rows[] = {
        {"truncated", whole.left(whole.size() / 2), {}},
        {"invalid JSON", "not json at all", {}},
        {"empty", "", {}},
        {"an object, not a list", Json::serialize(entry("heart")), {}},
        {"one entry unreadable",
         Json::serialize(QJsonArray{entry("fine"), QJsonObject{{"kind", "broken"}}, badPhoto,
                                    QJsonValue(7), entry("also")}),
         {"fine", "also"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty folder, so the single damaged copy counted below is its
        // own.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeQueue(row.file);
        auto cloud = client();
        cloud->loadQueue();
        QStringList kinds;
        for (const auto& p : cloud->queue()) kinds << p.kind;
        EXPECT_EQ(kinds, row.kinds);

        // The file as found is kept beside, under its own name.
        const QStringList kept =
            QDir(dir.path()).entryList({profile.prefix + "send-queue.damaged-*.json"});
        ASSERT_EQ(kept.size(), 1);
        QFile aside(dir.path() + "/" + kept[0]);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), row.file);

        // The readable entries are on disk again at once, and survive a restart.
        auto again = client();
        again->loadQueue();
        // The second client reads the same entries and makes no further damaged copy, which shows
        // that the first had already put a readable file in place.
        EXPECT_EQ(again->pendingCount(), row.kinds.size());
        EXPECT_EQ(QDir(dir.path()).entryList({profile.prefix + "send-queue.damaged-*"}).size(), 1);
    }
}

// The damaged file is cut off inside its first entry and gives nothing, so the entry comes from
// the copy kept before the last save. That copy is one save behind: it has the heart and lacks the
// note.
TEST_F(CloudQueue, ADamagedFileGivesBackWhatItsPreviousCopyHeldCheckedBeforeItGoes) {
    setPairedKnown(true);
    {
        auto cloud = client();
        cloud->send(EventKind::heart);
        cloud->send(EventKind::note);  // the copy kept holds the heart alone
    }
    writeQueue(R"([{"id":"cut)");
    auto cloud = client();
    cloud->loadQueue();
    ASSERT_EQ(cloud->pendingCount(), 1);
    EXPECT_EQ(cloud->queue()[0].kind, "heart");
    // It may have gone out after the copy was made: the row is looked for first.
    EXPECT_TRUE(cloud->queue()[0].attempted);
    EXPECT_EQ(QDir(dir.path()).entryList({profile.prefix + "send-queue.damaged-*"}).size(), 1);
}

TEST_F(CloudQueue, ASendTheDiskRefusesIsNotSaidToGoAndIsWrittenOnceItCan) {
    setPairedKnown(true);
    // A file where the profile's folder should be: the queue cannot be written.
    const QString blocker = dir.filePath("blocked");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The same prefix, but with a plain file where the folder should be. Unlike the full disk test
    // this needs no mount.
    profile = CloudProfile{profile.prefix, blocker};
    auto cloud = client();
    EXPECT_EQ(cloud->send(EventKind::note, CloudPayload{.text = "mektup"}), SendOutcome::unsaved());
    EXPECT_EQ(cloud->pendingCount(), 1) << "kept in memory";
    // sendOutcome foretells what the next send would be told, so it must report the failed save
    // while it lasts, and waiting once flush has written the queue.
    EXPECT_EQ(cloud->sendOutcome(), SendOutcome::unsaved()) << "the next send is told so too";
    EXPECT_NE(SendOutcome::unsaved().toast("Notun ona gitti 💌", "kept"), "Notun ona gitti 💌");

    QFile::remove(blocker);
    // With the blocker gone the folder can be made, and flush writes the queue although there is
    // no pair to send to. The second client proves it by reading the letter from disk.
    await(cloud->flush());
    EXPECT_EQ(cloud->sendOutcome(), SendOutcome::waiting());
    auto again = client();
    again->loadQueue();
    ASSERT_EQ(again->pendingCount(), 1);
    EXPECT_EQ(again->queue()[0].payload.text, "mektup");
}

TEST_F(CloudQueue, TheFileHoldsAttachmentsAndKeepsAWeek) {
    setPairedKnown(true);
    {
        auto cloud = client();
        cloud->send(EventKind::voice, CloudPayload{.seconds = 3.5}, std::nullopt,
                    QByteArray("m4a bytes"));
        cloud->send(EventKind::heart);
    }
    QFile file(profile.file("send-queue"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = Json::parse(file.readAll())->toArray();
    file.close();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject voice = entries[0].toObject();
    EXPECT_EQ(voice.keys(), (QStringList{"audio", "created", "id", "kind", "payload"}));
    // Attachments are base64 text within their entry, so one file holds the whole queue. An entry
    // without one leaves the key out, as the heart's key list shows below.
    EXPECT_EQ(voice["audio"].toString(), QString::fromLatin1(QByteArray("m4a bytes").toBase64()));
    EXPECT_EQ(voice["payload"].toObject(), (QJsonObject{{"seconds", 3.5}}));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(voice["id"].toString())
                    .hasMatch());
    // Five seconds of slack cover the time between the send and this check.
    EXPECT_NEAR(voice["created"].toDouble(), Json::fromDate(RunLoop::now()), 5);
    EXPECT_EQ(entries[1].toObject().keys(), (QStringList{"created", "id", "kind", "payload"}));

    const double now = Json::fromDate(RunLoop::now());
    const auto entry = [](const char* kind, double created) {
        return QJsonObject{{"id", Json::uuidText(Json::newUuid())},
                           {"kind", kind},
                           {"payload", QJsonObject()},
                           {"created", created}};
    };
    // A week is 604800 seconds: the first entry is 5 seconds past it and goes, the second is 100
    // seconds short of it and stays.
    const struct {
        const char* name;
        QByteArray file;
        QStringList kinds;
    } rows[] = {
        {"a week old is too old",
         Json::serialize(QJsonArray{entry("old", now - 604800 - 5), entry("recent", now - 604700)}),
         {"recent"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeQueue(row.file);
        auto cloud = client();
        cloud->loadQueue();
        QStringList kinds;
        for (const auto& p : cloud->queue()) kinds << p.kind;
        EXPECT_EQ(kinds, row.kinds);
        cloud->send(EventKind::heart);  // the next save replaces whatever was there
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The one entry kept and the new heart make 2; the expired entry must be gone from the
        // file too, not just from memory.
        EXPECT_EQ(Json::parse(file.readAll())->toArray().size(), row.kinds.size() + 1);
        file.close();
    }
}

}  // namespace
