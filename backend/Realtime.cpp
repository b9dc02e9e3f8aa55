/*
 * Serves websocket subscribers that follow the inserted events of one pair. A socket enters
 * through handOver() on its own thread, is upgraded by that thread's door and wrapped in a link,
 * and is then announced to accept() on Realtime's thread. From there the link's frames arrive as
 * queued calls to onText(), while answers, events and closes go back through the thread's inbox.
 * The maps of sockets, pair subscribers and address counts carry no lock, so they must be touched
 * on Realtime's thread alone. drop() is the one place that takes a socket out of them and has its
 * link deleted.
 */
#include "Realtime.h"

#include "Auth.h"
#include "BackendSettings.h"
#include "Clock.h"
#include "HttpReply.h"
#include "PeerAddress.h"
#include "RestTable.h"
#include "Secrets.h"
#include "ThreadInbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <optional>

namespace {

// A topic is this prefix followed by the pair's id, so pair p1 is followed under
// "realtime:couple-p1".
const QString kTopicPrefix = QStringLiteral("realtime:couple-");

QByteArray encode(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// An absent key reads as Undefined, and QJsonObject leaves out a key that is given such a value.
// Null keeps the field in the frame.
QJsonValue orNull(const QJsonValue& value) {
    return value.isUndefined() ? QJsonValue::Null : value;
}

// The five fields of a 2.0.0 frame, in their order.
QByteArray encodeArray(const QJsonObject& message) {
    return QJsonDocument(QJsonArray{orNull(message.value("join_ref")), orNull(message.value("ref")),
                                    message.value("topic"), message.value("event"),
                                    message.value("payload")})
        .toJson(QJsonDocument::Compact);
}

// Turns both wire forms into the same object, so onText() and its handlers need not know the
// version. The array ["1","2","realtime:couple-p1","phx_join",{}] becomes join_ref "1", ref "2"
// and the three named fields. Text that does not parse, or an array of any other length than five,
// gives nullopt.
std::optional<QJsonObject> decode(const QByteArray& text, bool arrays) {
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!arrays) return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
    const QJsonArray fields = doc.array();
    if (!doc.isArray() || fields.size() != 5) return std::nullopt;
    QJsonObject message{
        {"topic", fields[2]}, {"event", fields[3]}, {"payload", fields[4]}, {"ref", fields[1]}};
    // A null join_ref is left out, so that reply() can test for its presence in the same way for
    // both forms.
    if (!fields[0].isNull()) message.insert("join_ref", fields[0]);
    return message;
}

// The events table's columns as the protocol names their types; the
// official client converts a record's values by them.
QJsonArray eventColumns() {
    // Built on the first call and shared afterwards, since the columns do not change while the
    // program runs.
    static const QJsonArray columns = [] {
        QJsonArray out;
        for (const RestColumn& column : RestTable::find("events")->columns) {
            const char* type = "text";
            // There is no default case, so a compiler that checks enum switches can point out a
            // column type added later. Text keeps the value set above.
            switch (column.type) {
                case RestColumn::Type::Integer:
                    type = "int8";
                    break;
                case RestColumn::Type::Boolean:
                    type = "bool";
                    break;
                case RestColumn::Type::Json:
                    type = "jsonb";
                    break;
                case RestColumn::Type::Timestamp:
                    type = "timestamptz";
                    break;
                case RestColumn::Type::Text:
                    break;
            }
            out.append(QJsonObject{{"name", column.name}, {"type", type}});
        }
        return out;
    }();
    return columns;
}

}  // namespace

// One accepted websocket on its thread. What it reads goes to Realtime's
// thread; what Realtime decides to send or close comes back as posted calls,
// in order. It is deleted only once Realtime has dropped it.
class RealtimeLink : public QObject {
  public:
    // The handlers capture the owner and the id but never the link itself. A call still queued
    // when the socket is dropped therefore finds no entry for its id and does nothing.
    RealtimeLink(Realtime& realtime, quint64 id, QWebSocket* socket) : socket_(socket) {
        socket->setParent(this);
        Realtime* owner = &realtime;
        connect(socket, &QWebSocket::textMessageReceived, this, [owner, id](const QString& text) {
            QMetaObject::invokeMethod(
                owner, [owner, id, text] { owner->onText(id, text); }, Qt::QueuedConnection);
        });
        // Binary frames carry nothing for us, but they are not silence either.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [owner, id](const QByteArray&) {
            QMetaObject::invokeMethod(
                owner, [owner, id] { owner->heard(id); }, Qt::QueuedConnection);
        });
        connect(socket, &QWebSocket::disconnected, this, [owner, id] {
            QMetaObject::invokeMethod(
                owner, [owner, id] { owner->drop(id); }, Qt::QueuedConnection);
        });
    }

    // Called on the link's thread.
    void send(const QByteArray& text) {
        if (overflowed_) return;
        // Counts what the socket still holds unsent plus the new text, so the limit bounds the
        // memory one slow reader can take up.
        if (socket_->bytesToWrite() + text.size() > Realtime::kMaxUnsentBytes) {
            // A peer that stopped reading: closed rather than buffered for.
            overflowed_ = true;
            // The abort waits for the next round of the event loop instead of running inside
            // send(). With socket_ as its context, the timer is cancelled if the socket is
            // destroyed first.
            QTimer::singleShot(0, socket_, [socket = socket_] { socket->abort(); });
            return;
        }
        socket_->sendTextMessage(QString::fromUtf8(text));
        // Handed to the kernel now rather than on the thread's next round,
        // which a busy thread reaches late.
        socket_->flush();
    }
    void close(QWebSocketProtocol::CloseCode code, const QString& reason) {
        // After an overflow the abort is already on its way, and a close handshake would only
        // queue behind data the peer is not reading.
        if (!overflowed_) socket_->close(code, reason);
    }
    // Closes a socket that was never taken, and goes once it is closed.
    void refuse(QWebSocketProtocol::CloseCode code, const QString& reason) {
        // Cuts the connections made in the constructor, so a refused socket sends no more text and
        // no drop() to Realtime, which never recorded it.
        disconnect(socket_, nullptr, this, nullptr);
        connect(socket_, &QWebSocket::disconnected, this, &QObject::deleteLater);
        socket_->close(code, reason);
        // A refused link is not in Realtime's table, so drop() will not delete it and it must
        // delete itself. That happens on disconnection, or after five seconds if the peer never
        // completes the close.
        QTimer::singleShot(5000, this, &QObject::deleteLater);
    }

  private:
    QWebSocket* socket_;
    // Once set it stays set: from then on send() and close() do nothing, and the abort ends the
    // socket.
    bool overflowed_ = false;
};

// One realtime thread's handshakes: sockets handed over by the HTTP side are
// upgraded here, and their links made on this thread.
class RealtimeDoor : public QWebSocketServer {
  public:
    explicit RealtimeDoor(Realtime& realtime)
        : QWebSocketServer(QStringLiteral("zinvo-backend"), QWebSocketServer::NonSecureMode),
          owner_(&realtime) {
        Realtime* owner = &realtime;
        connect(this, &QWebSocketServer::newConnection, this, [this, owner] {
            while (hasPendingConnections()) {
                QWebSocket* socket = nextPendingConnection();
                socket->setMaxAllowedIncomingFrameSize(Realtime::kMaxMessageBytes);
                // A message can be split over several frames, so a limit on frames alone would not
                // bound the assembled message.
                socket->setMaxAllowedIncomingMessageSize(Realtime::kMaxMessageBytes);
                // Doors on different threads draw from this one counter, hence the atomic step.
                // The id, not a pointer, is how later calls name the socket.
                const quint64 id = owner->nextSocket_.fetch_add(1);
                auto* link = new RealtimeLink(*owner, id, socket);
                link->setParent(this);
                // Queued from the same thread that will queue the link's messages, and before the
                // event loop can read any of them, so accept() runs ahead of the first onText()
                // for this id.
                QMetaObject::invokeMethod(
                    owner,
                    [owner, id, link, inbox = &inbox_, url = socket->requestUrl(),
                     peer = socket->peerAddress()] { owner->accept(id, link, inbox, url, peer); },
                    Qt::QueuedConnection);
            }
        });
    }

    const Realtime* owner() const { return owner_; }

  private:
    // Kept so that handOver() can tell whether this thread's door belongs to the Realtime being
    // asked.
    const Realtime* owner_;
    // What Realtime sends to this thread's links, in the order it decided it.
    ThreadInbox inbox_;
};

Realtime::Realtime(Auth& auth, const Clock& clock, const BackendSettings& settings, QObject* parent)
    : QObject(parent), auth_(auth), clock_(clock), settings_(settings) {
    const int shortest = std::min(settings_.socketIdleSeconds, settings_.joinWithinSeconds);
    // Sweeps at a quarter of the shorter limit, held between 200 ms and 5 s. Limits of 60 s and 10
    // s give 2,500 ms; a shortest limit of 30 s would give 7,500 and is cut to 5,000. A socket can
    // thus outstay its limit by about one interval. The timer itself is started by accept().
    sweepTimer_.setInterval(qBound(200, shortest * 1000 / 4, 5000));
    connect(&sweepTimer_, &QTimer::timeout, this, &Realtime::sweep);
}

// Runs on the thread that owns the socket, not on Realtime's. The door becomes the socket's
// parent, and Qt requires parent and child to live on one thread.
void Realtime::handOver(QTcpSocket* socket) {
    // Each thread that hands sockets over gets a door of its own, gone with
    // its links and sockets as the thread ends.
    thread_local QPointer<RealtimeDoor> door;
    if (!door || door->owner() != this) {
        door = new RealtimeDoor(*this);
        connect(QThread::currentThread(), &QThread::finished, door, &QObject::deleteLater);
    }
    socket->setParent(door);
    door->handleConnection(socket);
}
Realtime::~Realtime() {
    shutdown();
}

// Decides whether an upgraded socket is kept. The checks come before any bookkeeping, so a refused
// socket takes no slot of its address and leaves nothing for drop() to undo.
void Realtime::accept(quint64 id, RealtimeLink* link, ThreadInbox* inbox, const QUrl& url,
                      const QHostAddress& peer) {
    const auto refuse = [link, inbox](QWebSocketProtocol::CloseCode code, const QString& reason) {
        inbox->post([link, code, reason] { link->refuse(code, reason); });
    };
    // The key travels in the address: browsers' websockets cannot set headers.
    const QUrlQuery query(url);
    if (!Secrets::equal(query.queryItemValue("apikey", QUrl::FullyDecoded).toUtf8(),
                        settings_.publishableKey.toUtf8())) {
        refuse(QWebSocketProtocol::CloseCodePolicyViolated, "Invalid API key");
        return;
    }
    const QString version = query.queryItemValue("vsn");
    if (!version.isEmpty() && version != "1.0.0" && version != "2.0.0") {
        refuse(QWebSocketProtocol::CloseCodePolicyViolated, "Unsupported protocol version");
        return;
    }
    const QString address = PeerAddress::key(peer);
    // With socketsPerAddress at 3, the fourth simultaneous socket of an address is refused.
    // value() reads a missing address as 0 without adding an entry.
    if (perAddress_.value(address) >= settings_.socketsPerAddress) {
        refuse(QWebSocketProtocol::CloseCodePolicyViolated, "Too many connections");
        return;
    }
    ++perAddress_[address];
    const qint64 now = clock_.elapsedMs();
    // Both times start at the present, so a new socket has the full idle limit and the full
    // joining limit ahead of it.
    Connection connection{link, inbox, id, address, {}, now, now};
    // No version or 1.0.0 means frames are JSON objects; 2.0.0 means arrays of five fields.
    connection.arrays = version == "2.0.0";
    sockets_.insert(id, connection);
    if (!sweepTimer_.isActive()) sweepTimer_.start();
}

void Realtime::heard(quint64 id) {
    if (auto it = sockets_.find(id); it != sockets_.end()) it->lastHeard = clock_.elapsedMs();
}

void Realtime::send(Connection& c, const QJsonObject& message) {
    sendText(c, c.arrays ? encodeArray(message) : encode(message));
}

void Realtime::sendText(Connection& c, const QByteArray& text) {
    // The posted call captures the link rather than c, because drop() may erase the connection
    // before the call runs. The link is deleted by a later post to the same inbox, so it is still
    // there when this one runs.
    RealtimeLink* link = c.link;
    c.inbox->post([link, text] { link->send(text); });
}

void Realtime::close(Connection& c, QWebSocketProtocol::CloseCode code, const QString& reason) {
    RealtimeLink* link = c.link;
    c.inbox->post([link, code, reason] { link->close(code, reason); });
}

void Realtime::reply(Connection& c, const QJsonObject& message, const QString& status,
                     const QJsonObject& response) {
    // Copies the request's topic and ref so that the client can match the answer to its question.
    // A missing ref is sent as null, while a missing join_ref is left out of the object form and
    // becomes null in the array form.
    QJsonObject out{
        {"topic", message.value("topic")},
        {"event", "phx_reply"},
        {"payload", QJsonObject{{"status", status}, {"response", response}}},
        {"ref", message.value("ref").isUndefined() ? QJsonValue::Null : message.value("ref")},
    };
    if (message.contains("join_ref")) out.insert("join_ref", message.value("join_ref"));
    send(c, out);
}

void Realtime::onText(quint64 id, const QString& text) {
    auto it = sockets_.find(id);
    if (it == sockets_.end()) return;
    // This reference points into sockets_, so nothing called from here may drop a socket. The
    // handlers only post closes, and the disconnection comes back later as a separate drop().
    Connection& c = *it;
    // Set before decoding, so even a frame that cannot be read counts as a sign of life.
    c.lastHeard = clock_.elapsedMs();

    const auto decoded = decode(text.toUtf8(), c.arrays);
    if (!decoded) return;
    const QJsonObject& message = *decoded;
    const QString topic = message.value("topic").toString();
    const QString event = message.value("event").toString();
    if (event == "heartbeat" && topic == "phoenix") {
        reply(c, message, "ok", {});
    } else if (event == "phx_join") {
        join(c, message);
    } else if (event == "phx_leave") {
        leave(c, message);
    } else if (event == "access_token") {
        updateToken(c, message);
    } else if (!c.channels.contains(topic)) {
        reply(c, message, "error", {{"reason", "unmatched topic"}});
    }
}

void Realtime::join(Connection& c, const QJsonObject& message) {
    const QString topic = message.value("topic").toString();
    const QJsonObject payload = message.value("payload").toObject();
    auto refuse = [&](const QString& reason) { reply(c, message, "error", {{"reason", reason}}); };

    // The length test refuses the bare prefix, which would otherwise name a pair with an empty id.
    if (!topic.startsWith(kTopicPrefix) || topic.size() == kTopicPrefix.size()) {
        return refuse("Unknown topic");
    }
    const QString coupleId = topic.mid(kTopicPrefix.size());
    const Result<Caller> caller =
        auth_.callerFromToken(payload.value("access_token").toString().toUtf8());
    if (!caller) return refuse("Invalid or expired access token");
    // The pair comes from the verified token and must match the one in the topic, so knowing a
    // pair's id is not enough to follow it.
    if (caller->coupleId != coupleId) return refuse("You are not a member of this pair");

    const QJsonArray changes =
        payload.value("config").toObject().value("postgres_changes").toArray();
    if (changes.isEmpty()) return refuse("Subscribe to the pair's events");
    const QString filter = QStringLiteral("couple_id=eq.") + coupleId;
    // One unsuitable entry refuses the whole join. For pair p1, each must ask for INSERT or * on
    // public.events with the filter "couple_id=eq.p1". With * too, publishEvent() sends nothing
    // but inserts.
    for (const QJsonValue& entry : changes) {
        const QJsonObject change = entry.toObject();
        const QString kind = change.value("event").toString();
        if ((kind != "INSERT" && kind != "*") || change.value("schema").toString() != "public" ||
            change.value("table").toString() != "events" ||
            change.value("filter").toString() != filter) {
            return refuse("The subscription must name this pair's events");
        }
    }

    // Without this the socket's id would stand twice in byCouple_ and each event would reach it
    // twice. The old channel's phx_close goes out before the new join's reply and carries the old
    // join_ref.
    if (c.channels.contains(topic)) endChannel(c, topic, false);  // a rejoin replaces it
    Channel channel{topic,
                    coupleId,
                    caller->userId,
                    message.value("join_ref"),
                    caller->tokenExpires,
                    nextSubscription_++};
    QJsonArray accepted;
    for (const QJsonValue& entry : changes) {
        QJsonObject change = entry.toObject();
        // The entries of one join share a single id, which publishEvent() later names once in
        // "ids".
        change.insert("id", channel.subscriptionId);
        accepted.append(change);
    }
    c.channels.insert(topic, channel);
    byCouple_[coupleId].append(c.id);
    reply(c, message, "ok", {{"postgres_changes", accepted}});
}

void Realtime::leave(Connection& c, const QJsonObject& message) {
    const QString topic = message.value("topic").toString();
    if (!c.channels.contains(topic)) {
        reply(c, message, "error", {{"reason", "unmatched topic"}});
        return;
    }
    // Answered before the channel ends, so the client sees its reply ahead of the phx_close. The
    // socket stays open and may join again within the joining limit.
    reply(c, message, "ok", {});
    endChannel(c, topic, false);
}

void Realtime::updateToken(Connection& c, const QJsonObject& message) {
    // No reply: clients print any error reply as a failed join.
    const Result<Caller> caller = auth_.callerFromToken(
        message.value("payload").toObject().value("access_token").toString().toUtf8());
    if (!caller) return;  // the channel lives on until its current token expires
    // Works on a copy of the keys, since endChannel() removes from the map being walked. The token
    // is applied to every channel of the socket, whatever topic the message names.
    const QStringList topics = c.channels.keys();
    for (const QString& topic : topics) {
        Channel& channel = c.channels[topic];
        if (caller->coupleId == channel.coupleId) {
            channel.userId = caller->userId;
            channel.tokenExpires = caller->tokenExpires;
        } else {
            // A token of an account outside this pair cannot keep its channel.
            endChannel(c, topic, false);
        }
    }
}

// Sends one inserted event to the pair's subscribers. The record is pasted in as it is, so it must
// already be valid JSON text; createdAt is still a plain string and is quoted here.
void Realtime::publishEvent(const QString& coupleId, const QByteArray& record,
                            const QString& createdAt) {
    // A copy, because endChannel() in the loop below edits this list and may erase it from the
    // map.
    const auto subscribers = byCouple_.value(coupleId);
    if (subscribers.isEmpty()) return;
    // Assembled once by hand, keys in the order QJsonObject writes them.
    static const QByteArray columns = QJsonDocument(eventColumns()).toJson(QJsonDocument::Compact);
    // Appended into one buffer each: chains of + made a temporary per piece.
    QByteArray dataText;
    // The record is counted twice because it appears under both "new" and "record".
    dataText.reserve(columns.size() + 2 * record.size() + 200);
    dataText.append("{\"columns\":")
        .append(columns)
        .append(",\"commit_timestamp\":")
        .append(jsonString(createdAt))
        .append(",\"errors\":null,\"eventType\":\"INSERT\",\"new\":")
        .append(record)
        .append(",\"record\":")
        .append(record)
        .append(",\"schema\":\"public\",\"table\":\"events\",\"type\":\"INSERT\"}");
    const QString topicName = kTopicPrefix + coupleId;
    const QByteArray topic = topicName.toUtf8();
    const QDateTime now = clock_.now();
    for (const quint64 id : subscribers) {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) continue;
        Connection& c = *it;
        const auto channel = c.channels.constFind(topicName);
        if (channel == c.channels.constEnd()) continue;
        // Expiry is checked at delivery and no timer watches for it, so a channel with a lapsed
        // token lives on quietly until the pair's next event.
        if (channel->tokenExpires <= now) {
            // Expired without a renewal: the client rejoins with a fresh token
            // and catches up on what it missed.
            endChannel(c, channel->topic, false);
            continue;
        }
        // Assembled by hand: the data part is the same for every subscriber.
        QByteArray text;
        text.reserve(dataText.size() + topic.size() + 120);
        if (c.arrays)
            text.append("[null,null,\"").append(topic).append("\",\"postgres_changes\",");
        else
            text.append("{\"topic\":\"")
                .append(topic)
                .append("\",\"event\":\"postgres_changes\",\"payload\":");
        text.append("{\"data\":")
            .append(dataText)
            .append(",\"ids\":[")
            .append(QByteArray::number(channel->subscriptionId))
            .append("]}");
        // Closes the array or the object opened above. The ref is null in both forms because this
        // is a push, not an answer to a request.
        text.append(c.arrays ? "]" : ",\"ref\":null}");
        sendText(c, text);
    }
}

// The topic is taken by value because publishEvent() passes the string held inside the channel
// itself, and a reference to it would dangle after the removal.
void Realtime::endChannel(Connection& c, QString topic, bool closeSocket) {
    const auto found = c.channels.constFind(topic);
    if (found == c.channels.constEnd()) return;
    const Channel channel = *found;
    c.channels.remove(topic);
    // The joining limit counts from here once the last channel is gone, so a client that leaves
    // has time to join again.
    if (c.channels.isEmpty()) c.channelLess = clock_.elapsedMs();
    auto list = byCouple_.find(channel.coupleId);
    if (list != byCouple_.end()) {
        list->removeOne(c.id);
        // Empty lists are removed, so byCouple_ holds only pairs that somebody is following.
        if (list->isEmpty()) byCouple_.erase(list);
    }
    send(c, QJsonObject{{"topic", topic},
                        {"event", "phx_close"},
                        {"payload", QJsonObject()},
                        {"ref", orNull(channel.joinRef)},
                        {"join_ref", orNull(channel.joinRef)}});
    // Posted after the phx_close to the same inbox, so the client is told why before the socket
    // closes. The entry in sockets_ stays until the disconnection or a sweep leads to drop().
    if (closeSocket) close(c, QWebSocketProtocol::CloseCodeNormal, "The pair ended");
}

void Realtime::closePair(const QString& coupleId) {
    const QString topic = kTopicPrefix + coupleId;
    // A copy for the same reason as in publishEvent(): each endChannel() takes an id out of the
    // original list.
    const auto subscribers = byCouple_.value(coupleId);
    for (const quint64 id : subscribers) {
        auto it = sockets_.find(id);
        if (it != sockets_.end()) endChannel(*it, topic, true);
    }
}

// Looks through all sockets, since no map leads from a user to theirs. The other member's channels
// are left alone.
void Realtime::closeUser(const QString& userId) {
    const auto all = sockets_.keys();
    for (const quint64 id : all) {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) continue;
        bool theirs = false;
        const QStringList topics = it->channels.keys();
        for (const QString& topic : topics) {
            if (it->channels.value(topic).userId == userId) {
                endChannel(*it, topic, false);
                theirs = true;
            }
        }
        // Closed once here, after all the user's channels have ended, which is why endChannel() is
        // told above not to close the socket.
        if (theirs) close(*it, QWebSocketProtocol::CloseCodeNormal, "The account was deleted");
    }
}

// May run twice for one socket, for example from sweep() and then from its disconnected signal.
// The second call finds no entry and returns, so the address is not counted down again. No
// phx_close is sent from here.
void Realtime::drop(quint64 id) {
    auto it = sockets_.find(id);
    if (it == sockets_.end()) return;
    for (const Channel& channel : std::as_const(it->channels)) {
        auto list = byCouple_.find(channel.coupleId);
        if (list == byCouple_.end()) continue;
        list->removeOne(id);
        if (list->isEmpty()) byCouple_.erase(list);
    }
    // The count is lowered inside the condition, and only when the address is found. Two sockets
    // go to 1 and the entry stays; the next drop reaches 0 and removes it.
    if (auto count = perAddress_.find(it->address); count != perAddress_.end() && --*count <= 0) {
        perAddress_.erase(count);
    }
    // Deleted on its thread, after what was posted to it before.
    RealtimeLink* link = it->link;
    it->inbox->post([link] { delete link; });
    sockets_.erase(it);
    // Nothing to sweep until the next socket comes.
    if (sockets_.isEmpty()) sweepTimer_.stop();
}

// Ends sockets that have been silent too long or hold no channel. Only text and binary frames
// count as being heard, not websocket pings or pongs, so a quiet subscriber has to send
// heartbeats.
void Realtime::sweep() {
    const qint64 now = clock_.elapsedMs();
    const qint64 idleLimit = qint64(settings_.socketIdleSeconds) * 1000;
    const qint64 joinLimit = qint64(settings_.joinWithinSeconds) * 1000;
    // The keys are copied because drop() erases from sockets_ during the loop.
    const auto all = sockets_.keys();
    for (const quint64 id : all) {
        auto it = sockets_.find(id);
        if (it == sockets_.end()) continue;
        const char* reason = nullptr;
        if (now - it->lastHeard >= idleLimit)
            reason = "Idle for too long";
        else if (it->channels.isEmpty() && now - it->channelLess >= joinLimit)
            reason = "No channel joined";
        if (!reason) continue;
        close(*it, QWebSocketProtocol::CloseCodeGoingAway, QString::fromLatin1(reason));
        // A peer that never answers the close handshake must not linger.
        drop(id);
    }
}

// The close is posted before drop() posts the deletion, so the link handles them in that order.
// The last drop() also stops the timer. A second run, as when the destructor follows an explicit
// call, finds no sockets and does nothing.
void Realtime::shutdown() {
    const auto all = sockets_.keys();
    for (const quint64 id : all) {
        close(sockets_[id], QWebSocketProtocol::CloseCodeGoingAway, "Server shutting down");
        drop(id);
    }
}
