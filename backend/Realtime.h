#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonValue>

#include <memory>

class Auth;
class QWebSocket;
struct BackendSettings;

// The realtime channel: Phoenix channel messages (JSON, v1.0.0), one per
// text frame. A socket joins "realtime:couple-<id>" with a postgres_changes
// subscription on the pair's events and then receives every inserted event.
class Realtime : public QObject {
    Q_OBJECT
public:
    Realtime(Auth& auth, const BackendSettings& settings, QObject* parent = nullptr);
    ~Realtime() override;

    // Takes a socket that completed its handshake on the websocket path.
    void accept(std::unique_ptr<QWebSocket> socket);

    // Pushes one inserted events row to every joined socket of its pair.
    // Called after the insert committed, in id order.
    void publishEvent(const QString& coupleId, const QJsonObject& record);
    // Ends every channel of a pair that no longer exists: "phx_close", then
    // the socket is closed.
    void closePair(const QString& coupleId);
    void closeUser(const QString& userId);
    void shutdown();

    int socketCount() const { return int(sockets_.size()); }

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
        QWebSocket* socket = nullptr;
        QHash<QString, Channel> channels;  // by topic
        qint64 lastHeard = 0;  // monotonic ms
    };

    void onText(QWebSocket* socket, const QString& text);
    void join(Connection& c, const QJsonObject& message);
    void leave(Connection& c, const QJsonObject& message);
    void updateToken(Connection& c, const QJsonObject& message);
    void reply(Connection& c, const QJsonObject& message, const QString& status,
               const QJsonObject& response);
    void send(Connection& c, const QByteArray& text);
    void endChannel(Connection& c, const QString& topic, bool closeSocket);
    void drop(QWebSocket* socket);
    void sweepIdle();

    Auth& auth_;
    const BackendSettings& settings_;
    QHash<QWebSocket*, Connection> sockets_;
    // couple id -> sockets with a channel on it
    QHash<QString, QList<QWebSocket*>> byCouple_;
    QTimer idleTimer_;
    QElapsedTimer clock_;
    int nextSubscription_ = 1;
};
