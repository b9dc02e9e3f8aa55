/*
 * Starts the real server for a test suite and gives tests blocking ways to reach it: HTTP through
 * Qt's network stack, hand-written HTTP over a TCP socket, and a websocket. Helpers for accounts,
 * invites, pairs and events build a request, pass it to Client::send and unpack the Reply, so a
 * test reads as sequential steps while the event loop runs inside the waits. The server must be
 * started before a client is built, since the fixture takes its address from it. The free
 * functions work beside the network: they sign tokens, read the server's database and memory use,
 * and draw photos.
 */
#include "BackendHarness.h"

#include <sys/prctl.h>

#include <csignal>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <csignal>

namespace backendtest {

void BackendFixture::startServer(const QStringList& args) {
    // The suite's own arguments go last on purpose: a flag given twice takes its later value,
    // which is how a suite that passes "--failed-joins-per-address 8" gets 8 and not 1000.
    server_ = std::make_unique<ServerProcess>(QStringList{"--signups-per-minute", "1000",
                                                          "--failed-joins-per-address", "1000",
                                                          "--connections-per-address", "1000"} +
                                              args);
    ASSERT_TRUE(server_->start()) << "zinvo-backend did not start";
}

// The body is parsed inside brackets because an RPC may answer with a bare string or null, which
// then becomes the single element of an array. An empty body gives "[]" and a body such as "1,2"
// gives two elements, so both yield nullopt, as does invalid JSON. A JSON null yields a value that
// is null, not nullopt.
std::optional<QJsonValue> Reply::json() const {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

// A body that is not JSON, or not an array, also comes out as an empty array. A test that expects
// no rows should therefore know that the request itself succeeded.
QJsonArray Reply::array() const {
    return json().value_or(QJsonValue()).toArray();
}
QJsonObject Reply::object() const {
    return json().value_or(QJsonValue()).toObject();
}
QString Reply::message() const {
    return object().value("message").toString();
}

Client::Client(QString address) : address_(std::move(address)) {}

// Blocks by running the event loop until the reply has finished. A request that got no HTTP
// response leaves status at 0, because the missing attribute converts to 0.
Reply Client::send(const QByteArray& method, const QString& path, const QByteArray& body,
                   const Headers& headers) {
    QNetworkRequest request(QUrl(address_ + path));
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QNetworkReply* reply = network_.sendCustomRequest(request, method, body);
    waitUntil([&] { return reply->isFinished(); });
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Deletion is left to the event loop, since the reply may still have signals or events pending
    // here.
    reply->deleteLater();
    return out;
}

// Writes the request line byte for byte, so a target such as "/a/../b" reaches the server
// unresolved. If the connection cannot be made, the Reply keeps status 0 and an empty body.
Reply Client::sendRaw(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                      const Headers& headers) {
    const QUrl url(address_);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    Reply out;
    if (!socket.waitForConnected(kWaitMs)) return out;
    QByteArray request =
        method + ' ' + target + " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
    socket.write(request + "\r\n" + body);
    QByteArray response;
    // Collects bytes until the whole answer is there. With the blank line at offset 100 and a
    // Content-Length of 20, that is at 100 + 4 + 20 = 124 bytes. If the head never ends, the wait
    // stops once the socket is no longer connected.
    waitUntil([&] {
        response += socket.readAll();
        const int end = response.indexOf("\r\n\r\n");
        if (end < 0) return socket.state() != QAbstractSocket::ConnectedState;
        // The search runs on a lower-case copy because header names are case-insensitive; the copy
        // has the same length, so the offset also fits the original. The 15 skips
        // "content-length:", leaving " 20" to be trimmed and converted. Without the header the
        // answer counts as complete at the end of its head.
        const int lengthAt = response.toLower().indexOf("content-length:");
        const int length =
            lengthAt < 0
                ? 0
                : response.mid(lengthAt + 15, response.indexOf("\r\n", lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toInt();
        return response.size() >= end + 4 + length;
    });
    // In "HTTP/1.1 404 Not Found" the code starts at offset 9. An empty response converts to 0.
    out.status = response.mid(9, 3).toInt();
    const int end = response.indexOf("\r\n\r\n");
    out.body = end < 0 ? QByteArray() : response.mid(end + 4);
    return out;
}

// An undefined body sends no bytes and no Content-Type, while a null QJsonValue is sent as the
// JSON text null.
Reply Client::call(const User& user, const QByteArray& method, const QString& path,
                   const QJsonValue& body, const Headers& headers) {
    Headers all{{"apikey", kKey.toUtf8()}, {"Authorization", "Bearer " + user.access.toUtf8()}};
    QByteArray bytes;
    if (!body.isUndefined()) {
        all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // Wrapping the value in an array lets a bare string or number be serialised like an
        // object. Compact output has no padding, so cutting the first and last byte removes just
        // the brackets: ["x"] becomes "x" with its quotes.
        const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        bytes = wrapped.mid(1, wrapped.size() - 2);
    }
    // The caller's headers come last, and setRawHeader replaces an earlier value of the same name,
    // so a test can override the key, the token or the content type.
    return send(method, path, bytes, all + headers);
}

Reply Client::rpc(const User& user, const QString& name, const QJsonObject& args) {
    return call(user, "POST", "/rest/v1/rpc/" + name, args);
}

// Nothing is checked here: a refused sign-up returns a User whose three strings are empty, and the
// failure shows in the caller's next step.
User Client::signUp() {
    const Reply reply = send("POST", "/auth/v1/signup", "{}",
                             {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}});
    const QJsonObject o = reply.object();
    return User{o.value("user").toObject().value("id").toString(),
                o.value("access_token").toString(), o.value("refresh_token").toString()};
}

std::optional<User> Client::refresh(const QString& refreshToken, Reply* out) {
    const Reply reply = send("POST", "/auth/v1/token?grant_type=refresh_token",
                             QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson(),
                             {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}});
    // Handed out before the status check, so the caller can inspect a refusal as well as a
    // success.
    if (out) *out = reply;
    if (reply.status != 200) return std::nullopt;
    const QJsonObject o = reply.object();
    return User{o.value("user").toObject().value("id").toString(),
                o.value("access_token").toString(), o.value("refresh_token").toString()};
}

QString Client::createInvite(const User& user, const QString& name) {
    return rpc(user, "create_couple", {{"p_name", name}}).json().value_or(QJsonValue()).toString();
}

// The creator signs up first, as braced initialisers are evaluated from left to right. A failed
// join leaves coupleId empty.
Pair Client::pair() {
    Pair pair{signUp(), signUp(), {}};
    const QString code = createInvite(pair.creator, "Ada");
    pair.coupleId = rpc(pair.joiner, "join_couple", {{"p_code", code}, {"p_name", "Bora"}})
                        .json()
                        .value_or(QJsonValue())
                        .toString();
    return pair;
}

Reply Client::insertEvent(const User& user, const QString& coupleId, const QString& kind,
                          const QJsonObject& payload, const QJsonValue& photoPath) {
    QJsonObject row{
        {"couple_id", coupleId}, {"sender", user.id}, {"kind", kind}, {"payload", payload}};
    // Undefined leaves the photo_path column out of the row, whereas a null value sends it as an
    // explicit null.
    if (!photoPath.isUndefined()) row.insert("photo_path", photoPath);
    return call(user, "POST", "/rest/v1/events", row, {{"Prefer", "return=minimal"}});
}

void Client::advanceClock(qint64 seconds) {
    const Reply reply = send("POST", "/test/v1/clock",
                             QJsonDocument(QJsonObject{{"advance_seconds", seconds}}).toJson(),
                             {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, 200) << "the server's clock did not move: " << reply.body.constData();
}

// The handlers are connected before open() so that no signal is missed. The constructor returns
// once the socket opened or closed, or when the wait ran out, so callers must look at isOpen() to
// tell which.
RealtimeClient::RealtimeClient(const QString& address, const QString& key)
    : socket_(std::make_unique<QWebSocket>()) {
    QObject::connect(socket_.get(), &QWebSocket::connected, [this] { open_ = true; });
    QObject::connect(socket_.get(), &QWebSocket::disconnected, [this] { closed_ = true; });
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
        received_.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QString url = address;
    url.replace("https://", "wss://").replace("http://", "ws://");
    socket_->open(QUrl(url + "/realtime/v1/websocket?apikey=" + key + "&vsn=1.0.0"));
    waitUntil([this] { return open_ || closed_; });
}

void RealtimeClient::send(const QJsonObject& message) {
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RealtimeClient::sendText(const QString& text) {
    socket_->sendTextMessage(text);
}

// Searches the whole backlog on each poll, so messages may arrive in any order, and those that do
// not match stay for later calls. The backlog is searched before closed_ is looked at, which means
// a message that came just ahead of the hang-up is still found.
std::optional<QJsonObject> RealtimeClient::next(
    const std::function<bool(const QJsonObject&)>& match, int timeoutMs) {
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            for (int i = 0; i < received_.size(); ++i) {
                if (match(received_.at(i))) {
                    found = received_.takeAt(i);
                    return true;
                }
            }
            return closed_;  // nothing more will come
        },
        timeoutMs);
    return found;
}

// The topic and the row filter take separate pair ids, so a test can join one pair's channel while
// asking for another pair's events.
QJsonObject joinMessage(const QString& coupleId, const QString& token, const QString& filterCouple,
                        int ref) {
    const QJsonObject change{{"event", "INSERT"},
                             {"schema", "public"},
                             {"table", "events"},
                             {"filter", "couple_id=eq." + filterCouple}};
    const QJsonObject config{{"broadcast", QJsonObject{{"self", false}}},
                             {"presence", QJsonObject{{"key", ""}}},
                             {"postgres_changes", QJsonArray{change}}};
    return {{"topic", "realtime:couple-" + coupleId},
            {"event", "phx_join"},
            {"ref", QString::number(ref)},
            {"join_ref", "1"},
            {"payload", QJsonObject{{"config", config}, {"access_token", token}}}};
}

QJsonObject RealtimeClient::join(const QString& coupleId, const QString& token,
                                 const QString& filterCouple) {
    // A fresh ref per join ties the reply to this request, so the answer to an earlier join left
    // in the backlog is not taken for it.
    const QString ref = QString::number(++ref_);
    send(joinMessage(coupleId, token, filterCouple.isEmpty() ? coupleId : filterCouple, ref_));
    const auto reply = next([&](const QJsonObject& m) {
        return m.value("event").toString() == "phx_reply" && m.value("ref").toString() == ref;
    });
    return reply ? reply->value("payload").toObject() : QJsonObject();
}

// Builds an HS256 token: the HMAC covers the encoded header and claims joined by a dot, so exactly
// the text that was hashed has to be sent. The claims are used as given, which lets a test sign
// expired or odd ones.
QByteArray signToken(const QString& dataDir, const QJsonObject& claims) {
    QFile file(dataDir + "/jwt-secret");
    file.open(QIODevice::ReadOnly);
    const QByteArray secret = QByteArray::fromBase64(file.readAll().trimmed());
    const auto b64 = [](const QByteArray& data) {
        return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray input = b64(R"({"alg":"HS256","typ":"JWT"})") + '.' +
                             b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' +
           b64(QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256));
}

QList<QVariantList> storedRows(const QString& dataDir, const QString& sql,
                               const QVariantList& binds) {
    // Qt keeps connections in a registry by name, so a random name stops calls from replacing each
    // other's connection.
    const QString name = QUuid::createUuid().toString();
    QList<QVariantList> rows;
    {
        // The inner scope destroys the query and the database handle before removeDatabase(),
        // which otherwise finds the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(dataDir + "/backend.sqlite");
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        EXPECT_TRUE(db.open()) << "cannot read the server's database";
        QSqlQuery query(db);
        query.prepare(sql);
        for (int i = 0; i < binds.size(); ++i) query.bindValue(i, binds.at(i));
        EXPECT_TRUE(query.exec()) << sql.toStdString();
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c) row.append(query.value(c));
            rows.append(row);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Takes the number from a line such as "VmRSS:   12345 kB": past the six characters of the label,
// trimmed, up to the first space, giving 12345.
qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// All areas scale with the size. At 300 by 400 the hair covers y 0 to 280, the face x 75 to 225
// and y 100 to 280, and the shirt y 320 to 400. The face is painted over the hair, which leaves
// hair showing above and beside it.
QByteArray portrait(const QColor& shirt, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 210, 220));
    QPainter p(&image);
    const int w = size.width(), h = size.height();
    p.fillRect(QRect(0, 0, w, h * 7 / 10), QColor(70, 40, 25));
    p.fillRect(QRect(w / 4, h / 4, w / 2, h * 45 / 100), QColor(230, 190, 160));
    p.fillRect(QRect(0, h * 8 / 10, w, h / 5), shirt);
    // The painter has to let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

}  // namespace backendtest
