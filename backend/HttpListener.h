#pragma once

#include "HttpReply.h"
#include "HttpRequest.h"

#include <QHash>
#include <QMutex>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HttpLane;
class QTcpSocket;
class ThreadInbox;

// A request's head as it was read, before anything of the request is kept:
// what an early answer is decided on. Views into the listener's buffer,
// valid during the call only.
struct RequestHead {
    QByteArrayView method;  // as sent
    QString path;           // decoded, without the query
    qint64 receivedNs = 0;  // as HttpRequest::receivedNs
    QByteArrayView lines;   // the header lines, after the request line

    // As HttpRequest::header() reads it: repeated headers joined by ", ".
    QByteArray header(QByteArrayView lowerName) const;
};

// The server's HTTP/1.1 side: reads requests off each connection and writes
// their answers in the order the requests came. Requests are read, and
// stamped (HttpRequest::receivedNs), as they arrive, also while earlier ones
// wait for their answers, up to a few ahead: a client that pipelines
// requests and never reads holds a few answers at most, and files are fed
// out as the peer takes them. Request heads are checked before a byte of
// their body is kept; slow heads, idle connections and connections beyond a
// number per address are closed.
//
// Connections are spread over a few threads of their own, which read, parse
// and write; the handler, and with it everything behind it, runs on the
// thread the listener lives on, one request after the other, in the order
// the requests were read.
class HttpListener : public QTcpServer {
  public:
    using Respond = std::function<void(const HttpReply&)>;
    // Answers through `respond`, at once or later.
    using Handler = std::function<void(const HttpRequest&, const Respond&)>;

    struct Limits {
        // The largest body a request for `path` may declare.
        std::function<qint64(const QString& path)> bodyLimit;
        int headTimeoutMs = 10'000;  // from the first byte of a head to its end
        int idleTimeoutMs = 60'000;  // between requests, and a stalled body or answer
        int perAddress = 32;         // open HTTP connections per address
        int threads = 1;             // that read and write connections
        // Asked on the connection's thread once a request is whole, before
        // it is handed to the handler (and before its body is kept when it
        // came with its head): an answer given here is sent at once instead
        // of the handler's, and the body is dropped unparsed. Must be
        // safe to call from any thread.
        std::function<std::optional<HttpReply>(const RequestHead&)> early;
        // Told on the connection's thread as the handler's answer to a
        // request is handed to its socket, with how long it took since the
        // request was read or, when later, since the answer before it went
        // out.
        std::function<void(const HttpRequest&, qint64 tookNs)> sent;
    };

    HttpListener(Limits limits, Handler handler, QObject* parent = nullptr);
    ~HttpListener() override;

    // Hands over connections whose head asks for a websocket on `path`,
    // with the head still unread in the socket.
    // `upgrade` is called on the connection's thread and takes the socket,
    // which has no parent.
    void setUpgrade(const QString& path, std::function<void(QTcpSocket*)> upgrade);
    // Connections accepted from now on speak TLS with `config`; those
    // already open keep theirs.
    void setTls(const QSslConfiguration& config) { tls_ = config; }
    bool secure() const { return tls_.has_value(); }

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    // `reply` with its bytes as written on a connection that stays open
    // made once: for an answer given often, which then costs no making.
    static HttpReply prepared(HttpReply reply);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    friend class HttpConnection;
    friend class HttpLane;

    // Counts a connection from `address` in; false when it has its share.
    bool admit(const QString& address);
    void release(const QString& address);

    Limits limits_;
    Handler handler_;
    // Requests from the connections' threads, many to an event.
    ThreadInbox* inbox_;
    QString upgradePath_;
    std::function<void(QTcpSocket*)> upgrade_;
    QMutex perAddressMutex_;
    QHash<QString, int> perAddress_;  // open connections by address key
    std::optional<QSslConfiguration> tls_;
    // Shared with the answers on their way, which may outlive the listener.
    std::vector<std::shared_ptr<HttpLane>> lanes_;
    size_t nextLane_ = 0;
};
