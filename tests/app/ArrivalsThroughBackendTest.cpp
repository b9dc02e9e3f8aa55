#include "ArrivalsFixture.h"
#include "cloud/CoupleCloud.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QByteArray kKey = "zinvo_local_pk_DevelopmentOnlyKeyForLoopback01";

QString backendProgram() {
    const QString given = qEnvironmentVariable("ZINVO_BACKEND_PROGRAM");
    return given.isEmpty() ? QStringLiteral(ZINVO_BUILD_DIR "/backend/zinvo-backend") : given;
}

// The local backend in a folder of its own, on a free loopback port.
class Backend {
public:
    bool start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(backendProgram(),
                       {"--listen", "127.0.0.1:0", "--data", dir_.filePath("data")});
        if (!process_.waitForStarted(5000)) return false;
        QByteArray line;
        QDeadlineTimer deadline(5000);
        while (!line.contains('\n')) {
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
            line += process_.readAllStandardOutput();
        }
        // "zinvo-backend listening on http://127.0.0.1:PORT"
        address_ = QString::fromUtf8(line.left(line.indexOf('\n'))).section(' ', -1);
        return address_.startsWith("http://");
    }
    ~Backend() {
        process_.kill();
        process_.waitForFinished();
    }

    struct User {
        QString id, token;
    };

    QJsonValue call(const User* user, const QByteArray& method, const QString& path,
                    const QJsonValue& body = {}) {
        QNetworkRequest request(QUrl(address_ + path));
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
        return {o["user"].toObject()["id"].toString(), o["access_token"].toString()};
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
    QNetworkAccessManager network_;
};

QStringList kindsOf(const QList<CloudEvent>& events) {
    QStringList kinds;
    for (const CloudEvent& e : events) kinds << e.kind;
    return kinds;
}

}  // namespace

// A sends a heart and a note while B is in a (simulated) meeting. B plays
// nothing and seals the note; once the meeting ends the heart plays at the
// next housekeeping tick. The rows go through the backend; B takes them in
// the way the client's catch-up reads them and hands them to the cloud
// client's event callback, which is what the shell listens to.
TEST(ArrivalsThroughBackend, HeartWaitsForTheMeetingAndTheNoteIsSealed) {
    if (!QFileInfo(backendProgram()).isExecutable()) {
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
    arrivals.launch();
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

    // B's intake: every row of the pair after the last seen id, in id order,
    // without its own.
    const QJsonArray rows =
        backend
            .call(&b, "GET",
                  "/rest/v1/events?couple_id=eq." + couple +
                      "&id=gt.0&order=id.asc&select=id,sender,kind,payload,photo_path")
            .toArray();
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (row["sender"].toString() == b.id) continue;
        CloudEvent event{
            .id = row["id"].toInteger(),
            .kind = row["kind"].toString(),
            .payload = CloudPayload::fromJson(row["payload"]).value_or(CloudPayload{})};
        if (row["photo_path"].isString()) event.photoPath = row["photo_path"].toString();
        ASSERT_TRUE(CoupleCloud::shared().onEvent);
        CoupleCloud::shared().onEvent(event);
    }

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
