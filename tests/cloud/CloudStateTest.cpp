// The client's status, start-up and fallback timer against the real backend.
#include "CloudHarness.h"

#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using namespace cloudtest;
using Status = CoupleCloud::Status;

namespace {

// Follows the client's status as refresh() and the fallback ticks read it from the backend,
// together with the flags and names kept in Settings. Tests change the pair on the server, by the
// client's own request or as a partner calling the backend directly, then run a refresh and
// compare status, stored values and the numbers from count(). Clients made by newClient share the
// test's storage prefix, so a second one behaves like a restart of the same installation. Call
// count() before the refresh whose announcements matter, because earlier ones are not seen.
class CloudState : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({}); }
    static void TearDownTestSuite() { stopBackend(); }

    // Two fields follow the hub, which all clients share, and two follow the callbacks of a single
    // client.
    struct Counts {
        int dataChanged = 0;
        int characterChanged = 0;
        int connected = 0;
        int coupleChanged = 0;
    };
    // Counts the notifications and callbacks of `client` from here on.
    std::shared_ptr<Counts> count(CoupleCloud& client) {
        // The lambdas hold copies of this pointer, so the counters stay valid for as long as a
        // connection or callback exists.
        auto counts = std::make_shared<Counts>();
        auto& hub = NotificationHub::shared();
        connections_ << QObject::connect(&hub, &NotificationHub::vendrixDataChanged,
                                         [counts] { ++counts->dataChanged; });
        connections_ << QObject::connect(&hub, &NotificationHub::vendrixCharacterChanged,
                                         [counts] { ++counts->characterChanged; });
        // Assigning replaces an earlier callback, whereas the hub connections above add up with
        // each call.
        client.onConnected = [counts]() -> Task<void> {
            ++counts->connected;
            // Makes the lambda a coroutine, which is how it can yield the Task<void> the callback
            // must return.
            co_return;
        };
        client.onCoupleChanged = [counts] { ++counts->coupleChanged; };
        return counts;
    }
    void TearDown() override {
        // The hub outlives the test, and these connections have no receiver object that would end
        // them, so they would go on counting in later tests.
        for (const auto& c : connections_) QObject::disconnect(c);
        CloudFixture::TearDown();
    }
    QList<QMetaObject::Connection> connections_;
};

TEST_F(CloudState, RefreshWalksFromUnpairedThroughWaitingToPaired) {
    // Clears any name left in the settings, so the one found at the end was stored by this test.
    Settings::remove("partnerName");
    auto counts = count(*cloud);
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::unpaired());
    EXPECT_FALSE(cloud->coupleID());

    // Sent as a plain request, which creates the pair for the client's own account; its status
    // changes only with the refresh that follows.
    const CloudRequest create{.method = "POST",
                              .path = "/rest/v1/rpc/create_couple",
                              .body = QJsonObject{{"p_name", "Ada"}}};
    const QString code = Json::parse(*await(cloud->request(create)))->toString();
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::waiting(code));
    ASSERT_TRUE(cloud->inviteExpires());
    // The invitation lasts a day, 86400 s, with a minute allowed either way.
    EXPECT_NEAR(RunLoop::now().secsTo(*cloud->inviteExpires()), 24 * 3600, 60);
    EXPECT_EQ(cloud->isCreator(), true);
    EXPECT_FALSE(cloud->pairedKnown());

    const DirectSession partner = signUpDirectly(backendAddress());
    // The name is wrapped in a space, a tab and a no-break space, yet plain Bora is expected from
    // the client and in the settings.
    const auto joined = callDirectly(backendAddress(), partner, "POST", "/rest/v1/rpc/join_couple",
                                     {{"p_code", code}, {"p_name", " \tBora\u00a0"}});
    ASSERT_EQ(joined.first, 200) << joined.second.constData();
    const QString couple = Json::parse(joined.second)->toString();

    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_EQ(cloud->coupleID(), couple);
    EXPECT_EQ(cloud->partnerName(), "Bora");
    EXPECT_EQ(Settings::string("partnerName"), "Bora");
    EXPECT_EQ(Settings::string(Storage::key("dataCouple")), couple);
    EXPECT_TRUE(cloud->pairedKnown());
    EXPECT_EQ(counts->connected, 1);
    EXPECT_EQ(counts->dataChanged, 1);
    EXPECT_EQ(counts->characterChanged, 1);
    EXPECT_EQ(counts->coupleChanged, 0);  // the first pair of this installation

    // Already paired: nothing is announced again.
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_EQ(counts->connected, 1);
    EXPECT_EQ(counts->dataChanged, 1);
    EXPECT_EQ(counts->characterChanged, 1);

    // A later pair with someone else is announced once, before it is stored.
    Settings::set(Storage::key("dataCouple"), "EARLIER-PAIR");
    // Same stored session and same pair on the server; only the remembered pair differs, so the
    // announcement must come from that comparison.
    auto again = newClient();
    again->loadSession();
    auto countsAgain = count(*again);
    await(again->refresh());
    EXPECT_EQ(countsAgain->coupleChanged, 1);
    // The placeholder has been replaced by the real pair, so the next refresh has nothing to
    // announce.
    EXPECT_EQ(Settings::string(Storage::key("dataCouple")), couple);
}

TEST_F(CloudState, TheCreatorFlagIsUnknownUntilReadAndKeptPerPair) {
    // The partner creates the pair; the client joins it.
    const DirectSession creator = signUpDirectly(backendAddress());
    const auto created = callDirectly(backendAddress(), creator, "POST",
                                      "/rest/v1/rpc/create_couple", {{"p_name", "Ada"}});
    const QString code = Json::parse(created.second)->toString();
    const CloudRequest join{.method = "POST",
                            .path = "/rest/v1/rpc/join_couple",
                            .body = QJsonObject{{"p_code", code}, {"p_name", "Bora"}}};
    ASSERT_TRUE(await(cloud->request(join)).ok());

    bool creatorReadFails = true;
    // Captures the flag by reference, so the failure is switched on and off without installing a
    // new answer.
    proxy->answer = [&](const Seen& s) -> std::optional<Canned> {
        // Matches the full target with its query, so only the creator lookup fails and the rest of
        // the refresh succeeds.
        if (!creatorReadFails || s.target != "/rest/v1/vendrix?select=created_by")
            return std::nullopt;
        return Canned{503, R"({"message":"busy"})"};
    };
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_EQ(cloud->isCreator(), std::nullopt);  // never taken for the creator by default

    creatorReadFails = false;
    await(cloud->refresh());
    EXPECT_EQ(cloud->isCreator(), false);

    // After a restart the flag of this pair is known before the backend answers.
    creatorReadFails = true;
    auto restarted = newClient();
    restarted->loadSession();
    EXPECT_EQ(restarted->isCreator(), std::nullopt);  // no pair known yet
    await(restarted->refresh());
    // The lookup fails again here, so this false can only be the value kept from the earlier
    // refresh.
    EXPECT_EQ(restarted->isCreator(), false);
}

TEST_F(CloudState, StatusChangesKeepPairedKnownAndOnlyAnnounceRealChanges) {
    // offline never touches the flag; unpaired clears it once.
    Settings::set(Storage::key(CoupleCloud::kPairedKnownKey), true);
    auto counts = count(*cloud);
    proxy->down();
    // The backend cannot be reached, which says nothing about the pair, so the flag set above must
    // survive.
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::offline());
    EXPECT_TRUE(cloud->pairedKnown());
    EXPECT_EQ(counts->characterChanged, 0);

    ASSERT_TRUE(proxy->up());
    // Set by hand to show that becoming unpaired leaves it alone and only pairing removes it.
    Settings::set(Storage::key("accountReset"), true);
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::unpaired());
    EXPECT_FALSE(cloud->pairedKnown());
    // The flag went from true to false, which is announced once; the repeated refresh below finds
    // it already false.
    EXPECT_EQ(counts->characterChanged, 1);
    EXPECT_TRUE(Settings::boolean(Storage::key("accountReset")));  // removed only when paired

    await(cloud->refresh());
    EXPECT_EQ(counts->characterChanged, 1);

    pairWithPartner(*cloud, backendAddress(), "Bora");
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_FALSE(Settings::contains(Storage::key("accountReset")));
    // One announcement for the cleared flag and one for the new pair.
    EXPECT_EQ(counts->characterChanged, 2);
}

TEST_F(CloudState, ABlankPartnerNameIsNoName) {
    Settings::set("partnerName", "Önceki");
    // The name consists of white space only, so nothing is left of it after trimming.
    pairWithPartner(*cloud, backendAddress(), " \t ");
    await(cloud->refresh());
    EXPECT_EQ(cloud->status(), Status::paired());
    EXPECT_EQ(cloud->partnerName(), std::nullopt);
    // A blank name must not overwrite the last known one, although the client itself reports none.
    EXPECT_EQ(Settings::string("partnerName"), "Önceki");
}

// Adds no members. As a suite of its own it runs the inherited set-up and tear-down again and so
// gets its own backend.
class CloudStartUp : public CloudState {};

TEST_F(CloudStartUp, ABackendDownAtLaunchIsFoundByTheNextFallbackTick) {
    // In place before start(), so that the advances below drive the fallback timer without real
    // waiting.
    VirtualTime vt;
    proxy->down();
    int changes = 0;
    QObject::connect(cloud.get(), &CoupleCloud::statusChanged, [&] { ++changes; });
    cloud->start();
    // Waits for the signal because the status was offline from the beginning and could not show
    // that the first attempt is over.
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    EXPECT_EQ(cloud->status(), Status::offline());
    EXPECT_FALSE(cloud->session());

    ASSERT_TRUE(proxy->up());
    // One second short of the 60 s period: nothing may have been sent yet.
    RunLoop::advance(59);
    EXPECT_TRUE(proxy->seen().isEmpty());
    EXPECT_EQ(cloud->status(), Status::offline());

    RunLoop::advance(1);
    // The tick falls due at once, but its requests travel over a real connection, so the result is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return cloud->status() == Status::unpaired(); }));
    EXPECT_EQ(cloud->ticks(), 1);
    EXPECT_TRUE(cloud->session());
}

TEST_F(CloudStartUp, EveryFifthTickChecksThePairAndRefreshesWhenItIsGone) {
    const QString couple = pairWithPartner(*cloud, backendAddress(), "Bora");
    await(cloud->refresh());
    ASSERT_EQ(cloud->status(), Status::paired());
    proxy->clear();

    // Every tick catches up; only the membership check is counted here.
    const auto besidesCatchUp = [&] {
        // Built anew on each call, so later checks see the requests made since.
        QList<Seen> out;
        for (const Seen& s : proxy->seen()) {
            if (s.path() != "/rest/v1/events") out << s;
        }
        return out;
    };
    for (int i = 0; i < 4; ++i) await(cloud->fallbackTick());
    EXPECT_EQ(cloud->ticks(), 4);
    // At least one event request per tick; the exact number is left open.
    EXPECT_GE(proxy->to("/rest/v1/events").size(), 4);
    EXPECT_TRUE(besidesCatchUp().isEmpty());

    // The fifth tick. The refresh before the loop did not count, as ticks() was 4 just above.
    await(cloud->fallbackTick());
    ASSERT_EQ(besidesCatchUp().size(), 1);  // the known pair: nothing more
    EXPECT_EQ(besidesCatchUp()[0].target, "/rest/v1/rpc/my_couple");
    EXPECT_EQ(besidesCatchUp()[0].body, "{}");
    EXPECT_EQ(Json::parse(besidesCatchUp()[0].response), QJsonValue(couple));

    // The backend no longer names the pair: one refresh.
    proxy->clear();
    proxy->answer = [](const Seen& s) -> std::optional<Canned> {
        if (s.path() != "/rest/v1/rpc/my_couple") return std::nullopt;
        return Canned{200, "null"};
    };
    // These are ticks six to ten, and only the tenth asks for the pair.
    for (int i = 0; i < 5; ++i) await(cloud->fallbackTick());
    EXPECT_EQ(proxy->to("/rest/v1/rpc/my_couple").size(), 1);
    // The refresh is recognised by its read of the members, which the catch-up of the other ticks
    // does not make.
    EXPECT_EQ(proxy->to("/rest/v1/members").size(), 1);
    // Only my_couple is canned. The members read still reaches the backend, where the pair exists,
    // so the refresh confirms it.
    EXPECT_EQ(cloud->status(), Status::paired());
}

TEST_F(CloudState, ADamagedSessionIsKeptAsideAndItsLossReportedAsAnAccountReset) {
    // A well-formed session as text; the truncated row cuts off its last 7 bytes, so the JSON no
    // longer closes.
    const QByteArray whole = Json::serialize(
        CloudSession{"access", "refresh", "user", RunLoop::now().addSecs(3600)}.toJson());
    const struct {
        const char* name;
        QByteArray file;
        // Decides whether the loss is reported: only an installation known to be paired had
        // something to lose.
        bool pairedKnown;
    } rows[] = {
        {"truncated", whole.left(whole.size() - 7), true},
        {"invalid JSON", "{accessToken: nope", true},
        {"empty", "", true},
        {"a list, not an object", "[]", true},
        {"a token of the wrong type",
         R"({"accessToken":5,"refreshToken":"r","userID":"u","expiresAt":1})", true},
        {"damaged, never paired", "[]", false},
    };
    const QString path = SessionStore::file("session");
    QDir folder(Storage::folder());
    // The star covers the part of the name that differs from file to file, and the key adds the
    // test's prefix.
    const QStringList damaged{Storage::key("session.damaged-*.json")};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the previous row set aside, so the count of one below belongs to this row.
        for (const QString& name : folder.entryList(damaged)) folder.remove(name);
        Settings::set(Storage::key(CoupleCloud::kPairedKnownKey), row.pairedKnown);
        for (const char* key : {"accountReset", "partnerLeft"}) Settings::remove(Storage::key(key));
        {
            // The enclosing block closes the file, and so flushes it, before the client reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(row.file);
        }

        auto client = newClient();
        int partnerLeftCalls = 0;
        client->onPartnerLeft = [&] { ++partnerLeftCalls; };
        client->loadSession();
        // The damaged file counts as no session, so the refresh below signs up a new account.
        EXPECT_FALSE(client->session());
        await(client->refresh());

        EXPECT_EQ(client->status(), Status::unpaired());
        EXPECT_EQ(CoupleCloud::accountWasReset(), row.pairedKnown);
        // A lost session must not be mistaken for a partner who left: neither the flag nor the
        // callback may show it.
        EXPECT_FALSE(CoupleCloud::partnerLeft());
        EXPECT_EQ(partnerLeftCalls, 0);
        // The new account's session replaced the file; the old one is beside it.
        ASSERT_TRUE(client->session());
        EXPECT_EQ(SessionStore::load(), client->session());
        const QStringList kept = folder.entryList(damaged);
        ASSERT_EQ(kept.size(), 1);
        QFile aside(folder.filePath(kept[0]));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // Set aside byte for byte, even when the file was empty.
        EXPECT_EQ(aside.readAll(), row.file);
    }
}

}  // namespace
