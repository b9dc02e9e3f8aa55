#include "cloud/CloudChannel.h"

#include "platform/Json.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QWebSocket>

#include <algorithm>

namespace {

constexpr double kHeartbeatSeconds = 25;
// The wait before the next attempt doubles from half a second, up to 2 s
// through the first five minutes of an outage (what a restart, an upgrade or
// a restore of the server takes), so the channel is back within 2 s of the
// server; a server away for longer is asked once a minute at most. Each wait
// is drawn between half and all of it, so clients cut off together do not
// come back in step.
constexpr double kFirstReconnectDelay = 0.5;
constexpr double kShortOutageReconnectDelay = 2;
constexpr double kShortOutageSeconds = 300;
constexpr double kLongestReconnectDelay = 60;
constexpr qsizetype kLoggedFrameCharacters = 160;

}  // namespace

CloudChannel::CloudChannel(CloudBackend backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), reconnectDelay_(kFirstReconnectDelay) {}

QString CloudChannel::topic() const {
    return "realtime:couple-" + (couple ? couple() : std::nullopt).value_or(QString());
}

void CloudChannel::sendFrame(const QJsonObject& message) {
    if (socket_) socket_->sendTextMessage(QString::fromUtf8(Json::serialize(message)));
}

void CloudChannel::open(const QString& accessToken) {
    if (socket_) return;
    const QString pair = (couple ? couple() : std::nullopt).value_or(QString());

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    ++ref_;
    const QJsonObject change{{"event", "INSERT"},
                             {"schema", "public"},
                             {"table", "events"},
                             {"filter", "couple_id=eq." + pair}};
    const QJsonObject join{
        {"topic", topic()},
        {"event", "phx_join"},
        {"ref", QString::number(ref_)},
        {"join_ref", "1"},
        {"payload", QJsonObject{{"config", QJsonObject{{"broadcast", QJsonObject{{"self", false}}},
                                                       {"presence", QJsonObject{{"key", ""}}},
                                                       {"postgres_changes", QJsonArray{change}}}},
                                {"access_token", accessToken}}}};
    const QString joinText = QString::fromUtf8(Json::serialize(join));

    // Results of a socket that is no longer the current one are dropped, so a
    // late failure cannot start a second reconnection or deliver twice.
    connect(socket, &QWebSocket::connected, this, [this, socket, joinText] {
        if (socket_ == socket) socket->sendTextMessage(joinText);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket_ == socket) received(text);
    });
    const auto failed = [this, socket](const QString& description) {
        if (socket_ != socket) return;
        CloudTest::log("RT failure: " + description);
        dropped();
    };
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [socket, failed](QAbstractSocket::SocketError) { failed(socket->errorString()); });
    connect(socket, &QWebSocket::disconnected, this, [socket, failed] {
        failed(socket->closeReason().isEmpty() ? QStringLiteral("closed") : socket->closeReason());
    });
    const QUrl address = CloudConfig::realtime(backend_.url, backend_.key);
    if (address.scheme() == "wss")
        socket->setSslConfiguration(CloudConfig::tls(backend_.certificate));
    socket->open(address);

    heartbeat_.start(kHeartbeatSeconds, [this] { heartbeatTick(); });
}

void CloudChannel::heartbeatTick() {
    ++ref_;
    sendFrame(QJsonObject{{"topic", "phoenix"},
                          {"event", "heartbeat"},
                          {"payload", QJsonObject()},
                          {"ref", QString::number(ref_)}});
}

void CloudChannel::renewToken(const QString& accessToken) {
    // The counter advances with every adopted session, channel or not.
    ++ref_;
    sendFrame(QJsonObject{{"topic", topic()},
                          {"event", "access_token"},
                          {"payload", QJsonObject{{"access_token", accessToken}}},
                          {"ref", QString::number(ref_)}});
}

void CloudChannel::received(const QString& text) {
    backlog_.append(text);
    if (backlog_.size() == 1) drain();  // else a drain is on its way
}

void CloudChannel::drain() {
    // The budget is the turn's, however many frames of it came one by one.
    if (!turn_.isValid()) {
        turn_.start();
        QMetaObject::invokeMethod(
            this, [this] { turn_.invalidate(); }, Qt::QueuedConnection);
    }
    while (!backlog_.isEmpty()) {
        if (turn_.elapsed() >= kTurnBudgetMs) {
            QMetaObject::invokeMethod(this, &CloudChannel::drain, Qt::QueuedConnection);
            return;
        }
        // Kept in the backlog while it is handled, so that a frame received
        // meanwhile queues behind it.
        process(backlog_.first());
        if (!backlog_.isEmpty()) backlog_.removeFirst();
    }
}

void CloudChannel::close() {
    heartbeat_.stop();
    backlog_.clear();
    if (socket_) {
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        socket->deleteLater();
    }
    inStep_ = false;
    held_.clear();
    setLive(false);
}

void CloudChannel::setLive(bool live) {
    live_ = live;
    if (onLiveChanged) onLiveChanged();
}

void CloudChannel::dropped() {
    close();
    if (!outageSince_) outageSince_ = RunLoop::uptime();
    const bool shortOutage = RunLoop::uptime() - *outageSince_ < kShortOutageSeconds;
    const double delay = reconnectDelay_;
    reconnectDelay_ =
        std::min(2 * delay, shortOutage ? kShortOutageReconnectDelay : kLongestReconnectDelay);
    reconnectAfter(delay * (0.5 + 0.5 * QRandomGenerator::global()->generateDouble()));
}

Task<void> CloudChannel::reconnectAfter(double seconds) {
    const int wait = ++waits_;
    waiting_ = true;
    co_await Delay(seconds, this);
    if (wait != waits_) co_return;
    waiting_ = false;
    if (onReconnect) co_await onReconnect();
}

void CloudChannel::reconnectNow() {
    reconnectDelay_ = kFirstReconnectDelay;
    outageSince_.reset();
    if (!waiting_) return;
    ++waits_;
    waiting_ = false;
    if (onReconnect) onReconnect();
}

void CloudChannel::process(const QString& text) {
    CloudTest::log("RT <- " + text.left(kLoggedFrameCharacters));
    const auto parsed = Json::parse(text.toUtf8());
    if (!parsed || !parsed->isObject()) return;
    const QJsonObject frame = parsed->toObject();
    const QJsonValue event = frame.value("event");
    if (!event.isString()) return;
    const QJsonObject payload = frame.value("payload").toObject();
    const std::optional<QString> pair = couple ? couple() : std::nullopt;

    if (event == "phx_reply") {
        const QJsonValue status = payload.value("status");
        if (status == "ok" && frame.value("topic") == topic()) {
            reconnectDelay_ = kFirstReconnectDelay;
            outageSince_.reset();
            ++joins_;
            inStep_ = false;
            setLive(true);
            if (onJoined) onJoined();
        } else if (status == "error") {
            logLine("realtime join error: " + QString::fromUtf8(Json::serialize(payload)));
        }
    } else if (event == "postgres_changes") {
        const QJsonValue record = payload.value("data").toObject().value("record");
        if (!record.isObject()) return;
        // The subscription's filter should only let our pair's rows through;
        // a row of another pair is never ours to show.
        const QJsonValue rowCouple = record.toObject().value("couple_id");
        if (!pair || !rowCouple.isString() || rowCouple.toString() != *pair) return;
        if (inStep_) {
            if (onRow) onRow(record.toObject());
        } else {
            held_.append(record.toObject());
        }
    } else if (event == "phx_error" || event == "phx_close") {
        dropped();
    }
}

std::optional<int> CloudChannel::joinMark() const {
    if (!live_) return std::nullopt;
    return joins_;
}

void CloudChannel::caughtUp(std::optional<int> mark) {
    // Only a catch-up that started after the join was acknowledged covers
    // every row the subscription did not.
    if (!mark || !live_ || *mark != joins_) return;
    inStep_ = true;
    QList<QJsonObject> waiting = std::exchange(held_, {});
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const QJsonObject& a, const QJsonObject& b) {
                         return a.value("id").toDouble() < b.value("id").toDouble();
                     });
    for (const QJsonObject& row : waiting) {
        if (onRow) onRow(row);
    }
}
