// The realtime channel: the pair's inserted events pushed over a websocket,
// the heartbeat, the reconnection back-off and the intake of event rows.
#include "cloud/CoupleCloud.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QWebSocket>

#include <algorithm>

namespace {

constexpr double kHeartbeatSeconds = 25;
constexpr double kFirstReconnectDelay = 2;
constexpr double kLongestReconnectDelay = 60;
constexpr qsizetype kLoggedFrameCharacters = 160;

QString topicFor(const std::optional<QString>& couple) {
    return "realtime:couple-" + couple.value_or(QString());
}

}  // namespace

// With no socket the frame is dropped silently; nothing queues it.
void CoupleCloud::sendFrame(const QJsonObject& message) {
    if (socket_) socket_->sendTextMessage(QString::fromUtf8(Json::serialize(message)));
}

void CoupleCloud::connect() {
    if (socket_) return;
    // The pair and the session are dereferenced below, for the filter and the access token, so
    // both must be held before a socket is made.
    if (!isPaired() || !coupleID_ || !session_) return;

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    ++ref_;
    const QJsonObject change{{"event", "INSERT"},
                             {"schema", "public"},
                             {"table", "events"},
                             {"filter", "couple_id=eq." + *coupleID_}};
    const QJsonObject join{
        {"topic", topicFor(coupleID_)},
        {"event", "phx_join"},
        {"ref", QString::number(ref_)},
        {"join_ref", "1"},
        {"payload", QJsonObject{{"config", QJsonObject{{"broadcast", QJsonObject{{"self", false}}},
                                                       {"presence", QJsonObject{{"key", ""}}},
                                                       {"postgres_changes", QJsonArray{change}}}},
                                {"access_token", session_->accessToken}}}};
    // Built now and captured by value, so the join carries the session's token as it was at this
    // call, whatever changes before the socket opens.
    const QString joinText = QString::fromUtf8(Json::serialize(join));

    // Results of a socket that is no longer the current one are dropped, so a
    // late failure cannot start a second reconnection or deliver twice.
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket, joinText] {
        if (socket_ == socket) socket->sendTextMessage(joinText);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString& text) {
                         if (socket_ == socket) process(text);
                     });
    // One broken connection can signal both an error and a disconnect. The first runs
    // socketDropped, which clears socket_, so the second fails the test here and returns.
    const auto failed = [this, socket](const QString& description) {
        if (socket_ != socket) return;
        CloudTest::log("RT failure: " + description);
        socketDropped();
    };
    QObject::connect(
        socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [socket, failed](QAbstractSocket::SocketError) { failed(socket->errorString()); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [socket, failed] {
        failed(socket->closeReason().isEmpty() ? QStringLiteral("closed") : socket->closeReason());
    });
    socket->open(CloudConfig::realtime(backend_.url, backend_.key));

    heartbeat_.start(kHeartbeatSeconds, [this] { heartbeatTick(); });
}

// Takes its number from the same counter as the join. The topic is "phoenix", so process does not
// mistake the answer for the join's reply.
void CoupleCloud::heartbeatTick() {
    ++ref_;
    sendFrame(QJsonObject{{"topic", "phoenix"},
                          {"event", "heartbeat"},
                          {"payload", QJsonObject()},
                          {"ref", QString::number(ref_)}});
}

void CoupleCloud::disconnect() {
    heartbeat_.stop();
    if (socket_) {
        QWebSocket* socket = socket_;
        // Cleared before close: the disconnected signal that follows then fails the current-socket
        // test and starts no reconnection. The deletion is deferred because this may run inside
        // one of the socket's own signals.
        socket_ = nullptr;
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        socket->deleteLater();
    }
    inStep_ = false;
    // Held rows have not moved lastEventID, so dropping them leaves their ids ahead of the mark
    // for a later catch-up.
    held_.clear();
    setLive(false);
}

void CoupleCloud::socketDropped() {
    disconnect();
    // The wait used is the one before doubling: after a confirmed join, drops in a row wait 2, 4,
    // 8, 16, 32 and then 60 seconds, and stay at 60.
    const double delay = reconnectDelay_;
    reconnectDelay_ = std::min(2 * delay, kLongestReconnectDelay);
    reconnectAfter(delay);
}

Task<void> CoupleCloud::reconnectAfter(double seconds) {
    co_await Delay(seconds, this);
    if (!isPaired()) co_return;
    co_await ensureSession();  // a failure leaves the session that is held
    // Only starts the handshake, or does nothing if a socket has appeared meanwhile. The catch-up
    // below does not wait for the join, whose reply starts another one.
    connect();
    co_await catchUp();
    co_await flush();
}

void CoupleCloud::process(const QString& text) {
    CloudTest::log("RT <- " + text.left(kLoggedFrameCharacters));
    const auto parsed = Json::parse(text.toUtf8());
    if (!parsed || !parsed->isObject()) return;
    const QJsonObject frame = parsed->toObject();
    const QJsonValue event = frame.value("event");
    if (!event.isString()) return;
    const QJsonObject payload = frame.value("payload").toObject();

    if (event == "phx_reply") {
        const QJsonValue status = payload.value("status");
        // Heartbeats are answered with phx_reply too, under their own topic; without the topic
        // test each answer would count as a fresh join and restart the catch-up.
        if (status == "ok" && frame.value("topic") == topicFor(coupleID_)) {
            reconnectDelay_ = kFirstReconnectDelay;
            ++joins_;
            // Rows arriving from here on are held until caughtUpAfterJoin. If a live row 12 were
            // handled before the missed 10 and 11, the mark would stand at 12 and handle would
            // refuse both.
            inStep_ = false;
            setLive(true);
            catchUp();
        } else if (status == "error") {
            logLine("realtime join error: " + QString::fromUtf8(Json::serialize(payload)));
        }
    } else if (event == "postgres_changes") {
        const QJsonValue record = payload.value("data").toObject().value("record");
        if (!record.isObject()) return;
        // The subscription's filter should only let our pair's rows through;
        // a row of another pair is never ours to show.
        const QJsonValue couple = record.toObject().value("couple_id");
        if (!coupleID_ || !couple.isString() || couple.toString() != *coupleID_) return;
        holdOrHandle(record.toObject());
    } else if (event == "phx_error" || event == "phx_close") {
        socketDropped();
    }
}

void CoupleCloud::holdOrHandle(const QJsonObject& row) {
    if (inStep_) {
        handle(row);
    } else {
        held_.append(row);
    }
}

// Resumes direct delivery and passes the held rows on in id order; those the catch-up has already
// handled fall out in handle by their id.
void CoupleCloud::caughtUpAfterJoin() {
    inStep_ = true;
    // Emptied first, so the loop runs over its own list even if handling a row leads to
    // disconnect, which clears held_.
    QList<QJsonObject> waiting = std::exchange(held_, {});
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const QJsonObject& a, const QJsonObject& b) {
                         return a.value("id").toDouble() < b.value("id").toDouble();
                     });
    for (const QJsonObject& row : waiting) handle(row);
}

void CoupleCloud::handle(const QJsonObject& row) {
    const QJsonValue idValue = row.value("id");
    // toInteger gives 0 for a number that is not whole, so 7.5 compares unequal and the row is
    // refused, as is an id sent as a string.
    if (!idValue.isDouble() || idValue.toDouble() != double(idValue.toInteger())) return;
    const qint64 id = idValue.toInteger();
    if (id <= lastEventID()) return;
    // The mark moves before the checks below, so our own rows and rows without a usable kind count
    // as seen too.
    setLastEventID(id);

    const QJsonValue sender = row.value("sender");
    const std::optional<QString> from =
        sender.isString() ? std::optional<QString>(sender.toString()) : std::nullopt;
    if (from == myID()) return;
    const QJsonValue kind = row.value("kind");
    if (!kind.isString()) return;
    // One moment may have become two rows: a request whose answer was lost
    // is sent again, by the network layer or by the next flush. The
    // partner's moments go out one at a time, so the copy follows its
    // original directly.
    const QJsonValue entry = row.value("payload").toObject().value(kEntryMember);
    if (entry.isString()) {
        const QString lastEntryKey = profile_.key("cloudLastEntry");
        if (entry.toString() == Settings::string(lastEntryKey)) return;
        Settings::set(lastEntryKey, entry.toString());
    }

    // A missing or unreadable payload becomes an empty one, and the event still goes on.
    CloudPayload payload;
    if (row.contains("payload")) {
        payload = CloudPayload::fromJson(row.value("payload")).value_or(CloudPayload{});
    }
    CloudTest::log("CLOUD RECEIVED " + kind.toString());

    // Ends here without reaching onEvent, whereas "character" below is both synced and passed on.
    if (kind == "left") {
        confirmPartnerLeft();
        return;
    }
    if (kind == "character") syncPartnerCharacter(true);

    CloudEvent event{.id = id, .kind = kind.toString(), .payload = payload};
    const QJsonValue path = row.value("photo_path");
    if (path.isString() && ownAttachment(path.toString())) event.photoPath = path.toString();
    if (onEvent) onEvent(event);
}
