#include "ArrivalsFixture.h"
#include "LocalBackend.h"
#include "cloud/CoupleCloud.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QByteArray kKey = "zinvo_local_pk_DevelopmentOnlyKeyForLoopback01";

// The local backend plus the REST calls this test makes as the other partner.
class Backend {
  public:
    bool start() { return local_.start(); }

    struct User {
        QString id, token, refresh;
    };

    QJsonValue call(const User* user, const QByteArray& method, const QString& path,
                    const QJsonValue& body = {}) {
        QNetworkRequest request(QUrl(address() + path));
        request.setRawHeader("apikey", kKey);
        request.setRawHeader("Content-Type", "application/json");
        if (user) request.setRawHeader("Authorization", "Bearer " + user->token.toUtf8());
        const QByteArray data = body.isObject() ? QJsonDocument(body.toObject()).toJson() : "{}";
        QNetworkReply* reply = network_.sendCustomRequest(request, method, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        reply->deleteLater();
        EXPECT_LT(status, 300) << method.constData() << " " << path.toStdString() << ": "
                               << text.toStdString();
        return QJsonDocument::fromJson("[" + text + "]").array().at(0);
    }
    User signUp() {
        const QJsonObject o = call(nullptr, "POST", "/auth/v1/signup").toObject();
        return {o["user"].toObject()["id"].toString(), o["access_token"].toString(),
                o["refresh_token"].toString()};
    }

    QString address() const { return local_.address(); }

  private:
    LocalBackend local_;
    QNetworkAccessManager network_;
};

// Runs the event loop, with virtual time standing still, until `done`.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(8000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QStringList kindsOf(const QList<CloudEvent>& events) {
    QStringList kinds;
    for (const CloudEvent& e : events) kinds << e.kind;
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
    Backend backend;
    ASSERT_TRUE(backend.start());
    const Backend::User a = backend.signUp(), b = backend.signUp();
    const QString code =
        backend.call(&a, "POST", "/rest/v1/rpc/create_couple", QJsonObject{{"p_name", "Ada"}})
            .toString();
    const QString couple = backend
                               .call(&b, "POST", "/rest/v1/rpc/join_couple",
                                     QJsonObject{{"p_code", code}, {"p_name", "Bora"}})
                               .toString();
    ASSERT_FALSE(couple.isEmpty());

    VirtualTime vt;
    Arrivals arrivals;
    // B's installation: its session in the test profile, its backend the
    // local one (set after the fixture pointed it nowhere).
    Settings::set("backendURL", backend.address());
    if (CloudConfig::url() != backend.address()) {
        GTEST_SKIP() << "the cloud client's backend was fixed by an earlier test of this process";
    }
    SessionStore::save(CloudSession{b.token, b.refresh, b.id, RunLoop::now().addSecs(3600)});
    QList<CloudEvent> handed;  // what the client handed to the shell
    arrivals.launch();
    CoupleCloud& cloud = CoupleCloud::shared();
    const auto shell = cloud.onEvent;
    cloud.onEvent = [&](const CloudEvent& e) {
        handed << e;
        shell(e);
    };
    ASSERT_TRUE(waitFor([&] { return cloud.inStep(); })) << cloud.status().name().toStdString();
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
    ASSERT_TRUE(waitFor([&] { return handed.size() == 2; }));
    EXPECT_EQ(kindsOf(handed), (QStringList{"heart", "note"}));
    EXPECT_GE(cloud.lastEventID(), handed.last().id);  // counted as seen

    RunLoop::advance(5);
    EXPECT_EQ(kindsOf(arrivals.delegate.deferred()), QStringList{"heart"});
    EXPECT_TRUE(arrivals.sealed(note));
    EXPECT_EQ(arrived.size(), 1);  // the envelope landing on the tray, nothing else

    Shield::simulated() = false;
    RunLoop::advance(20);  // 25 s after launch: the tick has not come yet
    EXPECT_EQ(arrivals.delegate.deferred().size(), 1);
    EXPECT_EQ(arrived.size(), 1);

    RunLoop::advance(10);  // past the housekeeping tick at 30 s
    EXPECT_TRUE(arrivals.delegate.deferred().isEmpty());
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_DOUBLE_EQ(arrived[1], 30);
    EXPECT_TRUE(arrivals.sealed(note));  // a letter stays sealed until it is opened
    QObject::disconnect(watch);
}
