// Report, account deletion and device calls against the real backend.
#include "CloudHarness.h"

#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QFile>
#include <QFileInfo>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

// One backend serves the whole suite, started before the first test and stopped after the last, so
// accounts and pairs made by one test are still on it in the next.
class CloudAccount : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({}); }
    static void TearDownTestSuite() { stopBackend(); }
};

TEST_F(CloudAccount, ReportsCarryOnlyTheKeysThatApply) {
    // One visible character made of three emoji and two joiners, eight UTF-16 units long. Cutting
    // 301 of them to 300 must count visible characters: a cut at 300 units would keep 37 families
    // and half of the next.
    const QString family = QString::fromUtf8("👩‍👩‍👧");
    struct Row {
        const char* name;
        bool paired;
        std::optional<QString> excerpt;
        QStringList keys;
        QString sentExcerpt;
    } rows[] = {
        {"no pair, no excerpt", false, std::nullopt, {"kind", "reason", "reporter"}, {}},
        {"long excerpt",
         false,
         QString(500, 'a'),
         {"excerpt", "kind", "reason", "reporter"},
         QString(300, 'a')},
        {"emoji stay whole",
         false,
         family.repeated(301),
         {"excerpt", "kind", "reason", "reporter"},
         family.repeated(300)},
        {"known pair",
         true,
         QString("ok"),
         {"couple_id", "excerpt", "kind", "reason", "reporter"},
         "ok"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The paired row has to stay last: the rows before it rely on the client having no pair,
        // and nothing here undoes the pairing. The refresh lets this client learn of the couple
        // that the pairing made.
        if (row.paired) {
            pairWithPartner(*cloud, backendAddress(), "Bora");
            await(cloud->refresh());
            ASSERT_TRUE(cloud->coupleID());
        }
        // Drops the sign-in and pairing traffic, so the count below is of this row's report alone.
        proxy->clear();
        EXPECT_TRUE(await(cloud->report("block", "rahatsız edici", row.excerpt)));
        const QList<Seen> sent = proxy->to("/rest/v1/reports");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].status / 100, 2) << sent[0].response.constData();
        EXPECT_EQ(sent[0].header("Prefer"), "return=minimal");
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        const QJsonObject body = sent[0].json();
        // QJsonObject returns its keys sorted, so the expected lists are written in alphabetical
        // order. Comparing the whole list also catches a key sent as null where it should be left
        // out.
        EXPECT_EQ(body.keys(), row.keys);
        EXPECT_EQ(body["reporter"].toString(), cloud->myID());
        EXPECT_EQ(body["kind"].toString(), "block");
        if (row.excerpt) {
            EXPECT_EQ(body["excerpt"].toString(), row.sentExcerpt);
        }
        if (row.paired) {
            EXPECT_EQ(body["couple_id"].toString(), cloud->coupleID());
        }
    }
}

TEST_F(CloudAccount, CallsFailQuietlyWhenTheBackendIsGone) {
    // The session is made while the backend can still be reached, so the three failures below are
    // of the calls themselves and not of a missing sign-in.
    ASSERT_TRUE(await(cloud->ensureSessionPublic()).ok());
    proxy->clear();
    proxy->down();
    EXPECT_FALSE(await(cloud->report("block", "x")));
    EXPECT_FALSE(await(cloud->registerDevice("tok", false)));
    EXPECT_FALSE(await(cloud->deleteAccount()));
    ASSERT_TRUE(proxy->up());
    EXPECT_TRUE(proxy->seen().isEmpty());  // nothing kept for later
}

TEST_F(CloudAccount, DeletingTheAccountForgetsTheCloudStateButNotTheQueue) {
    pairWithPartner(*cloud, backendAddress(), "Bora");
    await(cloud->refresh());
    ASSERT_EQ(cloud->status(), Status::paired());
    const CloudSession old = *cloud->session();
    // Two pieces of local state with different fates: the read position belongs to the account and
    // must fall back to 0, while the queue file must outlast the deletion.
    Settings::set(Storage::key("cloudLastEventID"), 42);
    QFile queue(SessionStore::file("send-queue"));
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    queue.write("[]");
    queue.close();

    // A refused deletion changes nothing.
    proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        // Returning nothing lets other requests through to the backend; just the deletion call is
        // answered with a made-up 500.
        if (s.path() != "/rest/v1/rpc/delete_my_account") return std::nullopt;
        return Canned{500, R"({"message":"no"})"};
    };
    EXPECT_FALSE(await(cloud->deleteAccount()));
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_EQ(SessionStore::load(), old);
    EXPECT_TRUE(cloud->coupleID());

    proxy->answer = nullptr;
    int dataChanged = 0;
    auto c = QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged,
                              [&] { ++dataChanged; });
    EXPECT_TRUE(await(cloud->deleteAccount()));
    // The handler refers to a local counter, so it is disconnected before the counter goes away.
    QObject::disconnect(c);
    EXPECT_EQ(dataChanged, 1);
    EXPECT_FALSE(QFileInfo::exists(SessionStore::file("session")));
    EXPECT_TRUE(QFileInfo::exists(SessionStore::file("send-queue")));
    EXPECT_EQ(Settings::integer(Storage::key("cloudLastEventID")), 0);
    EXPECT_EQ(cloud->status(), Status::unpaired());
    EXPECT_FALSE(cloud->session());
    EXPECT_FALSE(cloud->coupleID());
    EXPECT_FALSE(cloud->partnerName());

    // The old account is gone on the backend; the next call is a new user.
    EXPECT_FALSE(refreshDirectly(backendAddress(), old.refreshToken));
    proxy->clear();
    await(cloud->refresh());
    // A catch-up of the old pair may still reach the proxy after the clear;
    // the first call about an account is what counts.
    QByteArray firstAuth;
    for (const auto& request : proxy->seen()) {
        if (request.target.startsWith("/auth/")) {
            firstAuth = request.target;
            break;
        }
    }
    EXPECT_EQ(firstAuth, "/auth/v1/signup");
    EXPECT_NE(cloud->myID(), old.userID);
    EXPECT_EQ(cloud->status(), Status::unpaired());
}

// A catch-up still out when the account goes, refused once it is gone, makes
// no new account for itself: the next one is made when the program asks.
TEST_F(CloudAccount, ARequestRefusedAfterTheAccountWentMakesNoNewAccount) {
    pairWithPartner(*cloud, backendAddress(), "Bora");
    await(cloud->refresh());
    ASSERT_EQ(cloud->status(), Status::paired());
    proxy->clear();
    const QByteArray target = "/rest/v1/events?select=id";
    // Counts the requests for exactly this target, so that calls the client makes on its own, with
    // other targets, do not disturb the number.
    const auto sent = [&] {
        return std::count_if(proxy->seen().begin(), proxy->seen().end(),
                             [&](const Seen& s) { return s.target == target; });
    };
    proxy->hold = [&](const Seen& s) { return s.target == target; };
    // Refused by the backend whatever the session: the answer is a 401.
    const Task<CloudResult<QByteArray>> pending =
        cloud->request({.path = target, .headers = {{"Authorization", "Bearer forged"}}});
    // The request must be at the proxy before the account is deleted; otherwise the test would not
    // cover an answer that arrives afterwards.
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    EXPECT_TRUE(await(cloud->deleteAccount()));
    // The hold is lifted before the release, so a repeated request would go straight through and
    // be counted below instead of hanging.
    proxy->hold = nullptr;
    proxy->release();
    EXPECT_FALSE(await(pending));
    EXPECT_TRUE(proxy->to("/auth/v1/signup").isEmpty());
    // Still one: the 401 led neither to a sign-up nor to a second try.
    EXPECT_EQ(sent(), 1);
    EXPECT_FALSE(cloud->session());
}

// An absent live value must leave out p_live altogether rather than send null, which the sorted
// key list shows. The language is not an argument of the call: the client has to supply
// Lang::code() itself.
TEST_F(CloudAccount, DeviceRegistrationSendsLiveOnlyWhenGiven) {
    struct Row {
        const char* name;
        std::optional<QString> live;
        QStringList keys;
    } rows[] = {
        {"without live", std::nullopt, {"p_lang", "p_sandbox", "p_token"}},
        {"with live", QString("act"), {"p_lang", "p_live", "p_sandbox", "p_token"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy->clear();
        EXPECT_TRUE(await(cloud->registerDevice("device-token", true, row.live)));
        const QList<Seen> sent = proxy->to("/rest/v1/rpc/register_device");
        ASSERT_EQ(sent.size(), 1);
        const QJsonObject body = sent[0].json();
        EXPECT_EQ(body.keys(), row.keys);
        EXPECT_EQ(body["p_token"].toString(), "device-token");
        EXPECT_EQ(body["p_sandbox"], QJsonValue(true));
        EXPECT_EQ(body["p_lang"].toString(), Lang::code());
        if (row.live) {
            EXPECT_EQ(body["p_live"].toString(), *row.live);
        }
    }
}

}  // namespace
