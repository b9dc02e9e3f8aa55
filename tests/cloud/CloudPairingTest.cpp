// Pairing two installations through the real backend: invites, joining,
// leaving and the partner's leaving.
#include "CloudHarness.h"

#include "cloud/Invitation.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

// Adds nothing to its base and only gives these tests a suite name. The two TEST groups without a
// client use plain TEST, so they start no backend.
class CloudPairing : public CloudPairFixture {};

// Counts the membership reads a peer's proxy has recorded since its last clear(), whatever their
// query. The tests take this count twice around a stretch of virtual time to tell whether the
// invite poll is still running.
int membersReads(const Peer& peer) {
    return int(peer.proxy->to("/rest/v1/members").size());
}

TEST_F(CloudPairing, ALowerCaseLinkWithATrailingSlashPairsBothWithinOnePoll) {
    a->launch();
    b->launch();
    ASSERT_TRUE(until([&] { return b->cloud->status() == Status::unpaired(); }));
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::unpaired(); }));

    const auto code = await(a->cloud->createInvite("Ada"));
    ASSERT_TRUE(code.ok()) << code.error().text().toStdString();
    EXPECT_EQ(code->size(), 6);
    EXPECT_EQ(a->cloud->status(), Status::waiting(*code));
    ASSERT_TRUE(a->cloud->inviteExpires());
    // Accepts 86340 to 86460 seconds, a day give or take a minute.
    EXPECT_NEAR(RunLoop::now().secsTo(*a->cloud->inviteExpires()), 24 * 3600, 60);
    EXPECT_TRUE(a->cloud->waitingPollActive());
    Invitation::copy(*code);
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        T("💞 Zinvo davetim: %@\nKod: %@ (24 saat geçerli)", "vendrix://join/" + *code, *code));

    // Waiting in until() or await() does not move virtual time, so the 4 s advanced below is all
    // that can pass between this reading and the check against 4.5.
    const double invited = RunLoop::uptime();
    // For a code AB12CD the link now ends in "/ab12cd/". The request must still carry AB12CD, so
    // join() has to drop the slash and restore the capitals.
    const QString link = CloudConfig::inviteLink(*code).toLower() + "/";
    b->proxy->clear();
    ASSERT_TRUE(await(b->cloud->join(link, "Bora")).ok());
    const QList<Seen> joins = b->proxy->to("/rest/v1/rpc/join_couple");
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0].json()["p_code"].toString(), *code);
    EXPECT_EQ(b->cloud->status(), Status::paired());
    EXPECT_EQ(b->cloud->partnerName(), "Ada");

    // A learns of it at its next poll, at most 4 s after the join.
    RunLoop::advance(4);
    // The poll has to fall due within the advance above, because this wait only gives the network
    // real time to answer.
    ASSERT_TRUE(until([&] { return a->cloud->isPaired(); }));
    EXPECT_LE(RunLoop::uptime() - invited, 4.5);
    EXPECT_EQ(a->cloud->partnerName(), "Bora");
    EXPECT_EQ(a->cloud->coupleID(), b->cloud->coupleID());
    EXPECT_EQ(a->cloud->isCreator(), true);
    EXPECT_EQ(b->cloud->isCreator(), false);
    ASSERT_TRUE(until([&] { return a->cloud->live() && b->cloud->live(); }));

    // The poll has stopped: no further membership reads from A.
    EXPECT_FALSE(a->cloud->waitingPollActive());
    // Taken once A is paired and live. The 12 s that follow would hold three polls of 4 s, and
    // settle() lets a stray request reach the proxy before the second count.
    const int reads = membersReads(*a);
    RunLoop::advance(12);
    settle();
    EXPECT_EQ(membersReads(*a), reads);
}

TEST_F(CloudPairing, RefusedCallsFailWithTheBackendsWordsAndChangeNothing) {
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::unpaired(); }));

    // A code nobody holds: the backend's refusal, as the user will see it.
    auto joined = await(a->cloud->join("vendrix://join/ZZZZZZ", "Ada"));
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(Invitation::errorText(joined.error()),
              T("Bu kod bulunamadı. Linki tekrar kopyalayıp dene."));
    EXPECT_EQ(a->cloud->status(), Status::unpaired());

    // An answer that is not a code.
    a->proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        // An empty optional lets the proxy forward the request, so only the invite call is faked.
        if (s.path() != "/rest/v1/rpc/create_couple") return std::nullopt;
        // The status is 200 and a code is inside, but wrapped in an object. The client must judge
        // the shape of the answer as well as its status.
        return Canned{200, R"({"code":"ABC123"})"};
    };
    a->proxy->clear();
    const auto created = await(a->cloud->createInvite("Ada"));
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), CloudError::server(T("Beklenmeyen yanıt")));
    EXPECT_EQ(a->cloud->status(), Status::unpaired());
    EXPECT_TRUE(a->proxy->to("/rest/v1/members").isEmpty());  // no refresh after a failure
}

TEST(CloudInviteCode, ComesOutOfLinksAndTypedText) {
    const struct {
        const char* text;
        const char* code;
    } rows[] = {
        {"vendrix://join/AB12CD", "AB12CD"},
        {"vendrix://join/ab12cd/", "AB12CD"},
        {" ab 12-c\nd ", "AB12CD"},
        {"https://x.example/a/b/ab12cd", "AB12CD"},
        {"///", ""},
        {"çğ1", "ÇĞ1"},
    };
    // Link parts before the last filled segment, blanks, hyphens and line breaks all go, and the
    // rest is upper-cased: " ab 12-c\nd " gives AB12CD. Letters outside ASCII are kept, hence
    // fromUtf8 on both sides.
    for (const auto& row : rows) {
        EXPECT_EQ(CoupleCloud::code(QString::fromUtf8(row.text)), QString::fromUtf8(row.code))
            << row.text;
    }
}

TEST(CloudInvitation, RefusalsAreToldByTheWordsTheyContain) {
    const struct {
        const char* message;
        QString shown;
    } rows[] = {
        {"Bu kod bulunamadı.", T("Bu kod bulunamadı. Linki tekrar kopyalayıp dene.")},
        {"Davetin süresi dolmuş.", T("Davetin süresi dolmuş. Sevgilinden yeni link iste.")},
        {"Bu çift zaten dolu.", T("Bu davet zaten kullanılmış.")},
        {"Senin zaten bir çiftin var.", T("Zaten bir çifte bağlısın. Ayarlar'dan ayrılabilirsin.")},
        {"Kod Bulunamadı", T("Bağlanılamadı: %@", "Kod Bulunamadı")},  // case counts
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Invitation::errorText(CloudError::server(QString::fromUtf8(row.message))),
                  row.shown)
            << row.message;
    }
    // The platform's words stay out of the window.
    EXPECT_EQ(Invitation::errorText(CloudError::transport("Connection refused")),
              T("Bağlanılamadı: %@", T("Sunucuya ulaşılamadı")));
}

TEST_F(CloudPairing, LeavingEndsThePairOnBothSidesAndTellsThePartner) {
    // A fatal failure inside a helper only returns from the helper. The wrapper ends this test
    // too, before it dereferences ids that a failed pairing would not have set.
    ASSERT_NO_FATAL_FAILURE(pair());
    // Something B still wants to send goes with the pair.
    b->proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        // Only B's sending is refused. Its reads of the same path use another method and go
        // through, so it can still fetch A's "left" row.
        if (s.method != "POST" || s.path() != "/rest/v1/events") return std::nullopt;
        return Canned{503, R"({"message":"busy"})"};
    };
    b->cloud->send(EventKind::heart);
    ASSERT_TRUE(until([&] { return !b->proxy->to("/rest/v1/rpc/my_couple").isEmpty(); }));
    // The refused heart stays queued, which gives the zero expected at the end its meaning.
    ASSERT_EQ(b->cloud->pendingCount(), 1);

    // Read before leaving, since the pair is gone afterwards and the expected row needs both ids.
    const QString couple = *a->cloud->coupleID(), ada = *a->cloud->myID();
    a->proxy->clear();
    Task<void> leaving = a->cloud->leave();
    // Leaving a pair pauses on virtual time between the row and the leave call. A plain await()
    // would never move that clock, so the task is stepped along instead.
    ASSERT_TRUE(advanceUntil([&] { return leaving.done(); }, 5));
    const QList<Seen> left = a->proxy->to("/rest/v1/events");
    const QList<Seen> ended = a->proxy->to("/rest/v1/rpc/leave_couple");
    ASSERT_EQ(left.size(), 1);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(left[0].json(),
              (QJsonObject{{"couple_id", couple}, {"sender", ada}, {"kind", "left"}}));
    // The small allowance covers rounding in the difference of two doubles.
    EXPECT_GE(ended[0].at - left[0].at, 0.7 - 1e-9);  // the row has a head start
    EXPECT_EQ(a->cloud->status(), Status::unpaired());
    EXPECT_FALSE(a->cloud->live());
    EXPECT_EQ(a->cloud->lastEventID(), 0);
    // The flag marks being left, so it stays unset for the one who leaves and is set for B below.
    EXPECT_FALSE(Settings::boolean(a->profile.key("partnerLeft")));

    // B has the "left" row (never handed to the shell) and confirms it.
    ASSERT_TRUE(advanceUntil([&] { return !b->cloud->isPaired(); }, 10));
    EXPECT_EQ(b->cloud->status(), Status::unpaired());
    EXPECT_TRUE(Settings::boolean(b->profile.key("partnerLeft")));
    EXPECT_EQ(b->partnerLeftCalls, 1);
    EXPECT_FALSE(b->kinds().contains("left"));
    EXPECT_EQ(b->cloud->pendingCount(), 0);
    EXPECT_EQ(b->cloud->lastEventID(), 0);
    // The queue is checked on disk as well: an empty JSON array means the unsent heart is gone
    // from there too.
    QFile queue(b->profile.file("send-queue"));
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
    EXPECT_EQ(queue.readAll(), "[]");
}

TEST_F(CloudPairing, LeavingAnOpenInviteStopsThePollAndSendsNoLeftRow) {
    a->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == Status::unpaired(); }));
    ASSERT_TRUE(await(a->cloud->createInvite("Ada")).ok());
    // Shows that the poll was running, so that finding it stopped later proves something.
    ASSERT_TRUE(a->cloud->waitingPollActive());

    a->proxy->clear();
    // With no partner there is no row to give a head start, so this finishes without virtual time
    // moving.
    await(a->cloud->leave());
    EXPECT_EQ(a->cloud->status(), Status::unpaired());
    EXPECT_TRUE(a->proxy->to("/rest/v1/events").isEmpty());
    EXPECT_EQ(a->proxy->to("/rest/v1/rpc/leave_couple").size(), 1);
    EXPECT_FALSE(a->cloud->waitingPollActive());
    const int reads = membersReads(*a);
    RunLoop::advance(20);
    settle();
    EXPECT_EQ(membersReads(*a), reads);
}

}  // namespace
