#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocketProtocol>

#include <atomic>
#include <memory>

class Auth;
class Clock;
class QHostAddress;
class QTcpSocket;
class QUrl;
class RealtimeDoor;
class RealtimeLink;
class ThreadInbox;
struct BackendSettings;

// The realtime channel: Phoenix channel messages, one per text frame, as
// JSON objects (protocol 1.0.0) or as arrays [join_ref, ref, topic, event,
// payload] (2.0.0), as the socket's "vsn" parameter chose. A socket joins "realtime:couple-<id>"
// with a postgres_changes subscription on the pair's events and then receives every inserted event.
//
// The sockets themselves stay on the threads that took their connections,
// which frame, write and read; channels, checks and what goes to whom are
// decided here, on the server's thread. Each socket is sent its messages in the order
// they were decided.
class Realtime : public QObject {
    Q_OBJECT
  public:
    Realtime(Auth& auth, const Clock& clock, const BackendSettings& settings,
             QObject* parent = nullptr);
    ~Realtime() override;

    // Takes a socket whose head asks for a websocket, with the head still
    // unread. Called on the socket's thread, an HTTP thread that runs until
    // after this is gone; the socket stays on it.
    void handOver(QTcpSocket* socket);

    // Pushes one inserted events row to every joined socket of its pair.
    // Called after the insert committed, in id order.
    // `record` is the row as a JSON object, `createdAt` its commit time.
    void publishEvent(const QString& coupleId, const QByteArray& record, const QString& createdAt);
    // Ends every channel of a pair that no longer exists: "phx_close", then
    // the socket is closed.
    void closePair(const QString& coupleId);
    void closeUser(const QString& userId);
    void shutdown();

    // Closes sockets silent for too long and sockets without a channel for
    // too long. Runs on a timer; the test clock runs it after moving.
    void sweep();

    // No message of ours comes near this; a larger one closes its socket
    // instead of being buffered.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    // A socket whose peer leaves more than this unread is closed rather
    // than buffered for.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

  private:
    struct Channel {
        QString topic;
        QString coupleId;
        QString userId;  // whose token joined it
        QJsonValue joinRef;
        QDateTime tokenExpires;
        int subscriptionId = 0;
    };
    struct Connection {
        RealtimeLink* link = nullptr;  // on its thread: only posted to from here
        ThreadInbox* inbox = nullptr;  // its thread's, through which it is posted to
        quint64 id = 0;
        QString address;
        QHash<QString, Channel> channels;  // by topic
        qint64 lastHeard = 0;              // monotonic ms
        qint64 channelLess = 0;            // since when it has no channel; monotonic ms
        bool arrays = false;               // protocol 2.0.0
    };

    friend class RealtimeDoor;
    friend class RealtimeLink;

    // A socket upgraded on its thread, checked and taken here.
    void accept(quint64 id, RealtimeLink* link, ThreadInbox* inbox, const QUrl& url,
                const QHostAddress& peer);
    void onText(quint64 id, const QString& text);
    void heard(quint64 id);
    void join(Connection& c, const QJsonObject& message);
    void leave(Connection& c, const QJsonObject& message);
    void updateToken(Connection& c, const QJsonObject& message);
    void reply(Connection& c, const QJsonObject& message, const QString& status,
               const QJsonObject& response);
    void send(Connection& c, const QJsonObject& message);
    // Frames that were encoded for the connection's protocol already.
    void sendText(Connection& c, const QByteArray& text);
    // `topic` by value: the caller's copy often lives in the channel removed.
    void endChannel(Connection& c, QString topic, bool closeSocket);
    void close(Connection& c, QWebSocketProtocol::CloseCode code, const QString& reason);
    void drop(quint64 id);

    Auth& auth_;
    const Clock& clock_;
    const BackendSettings& settings_;
    // By an id of their own: a socket's pointer may come again for another
    // while word of the old one is still on its way.
    QHash<quint64, Connection> sockets_;
    // couple id -> sockets with a channel on it
    QHash<QString, QList<quint64>> byCouple_;
    QHash<QString, int> perAddress_;  // open sockets by peer address
    QTimer sweepTimer_;
    int nextSubscription_ = 1;
    std::atomic<quint64> nextSocket_{1};
};
