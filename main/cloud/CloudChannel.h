#pragma once

#include "cloud/CloudBackend.h"
#include "platform/RunLoop.h"
#include "platform/Task.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWebSocket;

// The realtime channel of one pair: a websocket subscribed to the pair's
// inserted events, its heartbeat, reconnection with a growing back-off, and
// the pushed rows held back until a catch-up has closed the gap of the join.
// Reconnection backs off with jitter, briefly while an outage is young.
class CloudChannel : public QObject {
    Q_OBJECT
  public:
    explicit CloudChannel(CloudBackend backend, QObject* parent = nullptr);

    // Set by the client.
    // The pair served now; the subscription, replies and rows are checked
    // against it.
    std::function<std::optional<QString>()> couple;
    // A pushed row of the pair, in step: handle it.
    std::function<void(const QJsonObject&)> onRow;
    // The join was acknowledged: a catch-up must follow.
    std::function<void()> onJoined;
    std::function<void()> onLiveChanged;
    // The back-off is over: reconnect if still wanted.
    std::function<Task<void>()> onReconnect;

    bool isOpen() const { return socket_ != nullptr; }
    // Opens the socket and joins the pair's topic with `accessToken`.
    void open(const QString& accessToken);
    // Closes the socket, drops held rows and is no longer live.
    void close();
    // One received text frame.
    void process(const QString& text);
    // A new session: the counter advances, and an open channel is told.
    void renewToken(const QString& accessToken);
    // The backend answers again: the back-off starts over, and a channel
    // waiting it out reconnects now.
    void reconnectNow();

    bool live() const { return live_; }
    // Live, and caught up since the join.
    bool inStep() const { return live_ && inStep_; }
    // The message counter.
    int ref() const { return ref_; }
    // The next wait's longest length.
    double reconnectDelay() const { return reconnectDelay_; }
    // Taken before a catch-up starts: the join it follows, none when not live.
    std::optional<int> joinMark() const;
    // A catch-up started at `mark` has ended: if no other join came between,
    // the channel is in step and the held rows go, in id order.
    void caughtUp(std::optional<int> mark);

  private:
    // Frames read together arrive in one turn of the loop; a burst of long
    // ones is handled a few per turn, in order, so that the loop keeps
    // answering the user meanwhile.
    static constexpr qint64 kTurnBudgetMs = 20;
    void received(const QString& text);
    void drain();

    QString topic() const;
    void sendFrame(const QJsonObject& message);
    void heartbeatTick();
    void dropped();
    Task<void> reconnectAfter(double seconds);
    void setLive(bool live);

    CloudBackend backend_;
    QWebSocket* socket_ = nullptr;
    // Frames of the current socket not yet handled; the first is in hand.
    QList<QString> backlog_;
    // Since the turn that is handling frames began; invalid between turns.
    QElapsedTimer turn_;
    Timer heartbeat_;
    int ref_ = 0;
    double reconnectDelay_;  // before its jitter
    // When the drops since the last acknowledged join began (uptime).
    std::optional<double> outageSince_{};
    bool live_ = false;
    // Rows pushed before the channel is known to be in step: they wait for a
    // catch-up that started after the join was acknowledged, since a row
    // inserted before the subscription stood reaches us only through that
    // catch-up and must not be overtaken.
    bool inStep_ = false;
    int joins_ = 0;  // acknowledged joins, so a catch-up knows which one it follows
    int waits_ = 0;  // back-off waits begun; a wait overtaken by reconnectNow() ends quietly
    bool waiting_ = false;
    QList<QJsonObject> held_{};
};
