#include "ArrivalsFixture.h"
#include "LocalBackend.h"
#include "cloud/CoupleCloud.h"
#include "support/BackendClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

QStringList kindsOf(const QList<CloudEvent>& events) {
    QStringList kinds;
    for (const CloudEvent& e : events) kinds << EventKinds::wire(e.kind);
    return kinds;
}

}  // namespace

// A sends a heart and a note while B is in a (simulated) meeting. B plays
// nothing and seals the note; once the meeting ends the heart plays at the
// next housekeeping tick. The rows go through the backend and reach B's
// shell through B's own cloud client and its realtime channel.
TEST(ArrivalsThroughBackend, HeartWaitsForTheMeetingAndTheNoteIsSealed) {
    if (!LocalBackend::built()) {
        GTEST_SKIP() << "built without the backend";
    }
    LocalBackend server;
    ASSERT_TRUE(server.start());
    BackendClient backend(server.address());
    const BackendClient::User a = backend.signUp(), b = backend.signUp();
    const QString couple = backend.pair(a, b);
    ASSERT_FALSE(couple.isEmpty());

    VirtualTime vt;
    LaunchedDelegate arrivals;
    // B's installation: its session in the test profile, its backend the local one.
    QList<CloudEvent> handed;  // what the client handed to the shell
    const CloudSession session{b.token, b.refresh, b.id, RunLoop::now().addSecs(3600)};
    if (!arrivals.launchOn(server.address(), session, handed)) {
        FAIL() << "the cloud client was made before the test chose its backend";
    }
    CoupleCloud& cloud = CoupleCloud::shared();
    ASSERT_TRUE(waitUntil([&] { return cloud.inStep(); })) << cloud.status().name().toStdString();
    ASSERT_EQ(cloud.coupleID(), couple);
    Shield::simulated() = true;
    const double launched = RunLoop::uptime();
    QList<double> arrived;  // seconds after launch
    auto watch = QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixArrived,
                                  [&] { arrived << RunLoop::uptime() - launched; });

    const QString note = "Toplantın bitince beni ara 📞";
    for (const QJsonObject& row :
         {QJsonObject{{"kind", "heart"}, {"payload", QJsonObject{}}},
          QJsonObject{{"kind", "note"}, {"payload", QJsonObject{{"text", note}}}}}) {
        QJsonObject insert = row;
        insert["couple_id"] = couple;
        insert["sender"] = a.id;
        backend.call(&a, "POST", "/rest/v1/events", insert);
    }
    ASSERT_TRUE(waitUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(kindsOf(handed), (QStringList{"heart", "note"}));
    EXPECT_GE(cloud.lastEventID(), handed.last().id);  // counted as seen

    RunLoop::advance(5);
    EXPECT_EQ(kindsOf(arrivals.delegate.arrivals().deferred()), QStringList{"heart"});
    EXPECT_TRUE(arrivals.sealed(note));
    EXPECT_EQ(arrived.size(), 1);  // the envelope landing on the tray, nothing else

    Shield::simulated() = false;
    RunLoop::advance(20);  // 25 s after launch: the tick has not come yet
    EXPECT_EQ(arrivals.delegate.arrivals().deferred().size(), 1);
    EXPECT_EQ(arrived.size(), 1);

    RunLoop::advance(10);  // past the housekeeping tick at 30 s
    EXPECT_TRUE(arrivals.delegate.arrivals().deferred().isEmpty());
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_DOUBLE_EQ(arrived[1], 30);
    EXPECT_TRUE(arrivals.sealed(note));  // a letter stays sealed until it is opened
    QObject::disconnect(watch);
}
