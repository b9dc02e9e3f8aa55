#include "HttpListener.h"

#include "HttpReply.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace {

// How long a refused connection is still read, and what it sends dropped:
// a client busy sending its body gets to read the answer before the close.
constexpr int kDrainMs = 1000;

QByteArray reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 405: return "Method Not Allowed";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Error";
    }
}

// Follows one connection's byte stream request by request, head and body,
// and refuses a request as soon as its head shows it is too large.
class RequestScreen : public QObject {
public:
    RequestScreen(QTcpSocket* socket, qint64 bodyLimit)
        : QObject(socket), socket_(socket), bodyLimit_(bodyLimit) {
        // Connected before QHttpServer takes the socket, so this runs first
        // on every read.
        connect(socket, &QIODevice::readyRead, this, &RequestScreen::inspect);
    }

private:
    void inspect();
    // False once the connection was refused or is no longer HTTP.
    bool screen(const QByteArray& head);
    void refuse(int status, const QString& message);

    QTcpSocket* socket_;
    qint64 bodyLimit_;
    QByteArray head_;      // the current request's head, as far as it came
    qint64 bodyLeft_ = 0;  // bytes of the current request's body still to come
};

void RequestScreen::inspect() {
    // QHttpServer reads all there is after every signal, so what is there
    // now is exactly what arrived since the last call. Bodies are only
    // counted, never copied: a refused one must not cost memory.
    const qint64 available = socket_->bytesAvailable();
    qint64 at = 0;
    while (at < available) {
        if (bodyLeft_ > 0) {
            const qint64 skipped = std::min(bodyLeft_, available - at);
            bodyLeft_ -= skipped;
            at += skipped;
            continue;
        }
        // No more than a head can hold is looked at.
        const qint64 room = HttpListener::kMaxHeadBytes + 4 - head_.size();
        const qint64 until = std::min(available, at + std::max<qint64>(room, 1));
        const QByteArray window = socket_->peek(until);
        const qsizetype before = head_.size();
        head_.append(window.constData() + at, window.size() - at);
        const qsizetype end = head_.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0 || end + 4 > HttpListener::kMaxHeadBytes) {
            if (head_.size() > HttpListener::kMaxHeadBytes) {
                refuse(431, QStringLiteral("The request head is too large"));
                return;
            }
            at = until;
            continue;
        }
        at += end + 4 - before;
        const QByteArray head = head_.left(end);
        head_.clear();
        if (!screen(head)) return;
    }
}

bool RequestScreen::screen(const QByteArray& head) {
    QList<QByteArray> lines = head.split('\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
    if (lines.isEmpty()) return true;  // stray line ends; the parser behind decides
    const QByteArray method = lines.first().trimmed().split(' ').first().toUpper();

    std::optional<qint64> length;
    bool transferEncoding = false;
    bool upgrade = false;
    bool connectionUpgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = !value.isEmpty() && value.size() <= 18 &&
                      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            const qint64 parsed = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (length && *length != parsed)) {
                refuse(400, QStringLiteral("Unreadable Content-Length"));
                return false;
            }
            length = parsed;
        } else if (name == "transfer-encoding") {
            transferEncoding = true;
        } else if (name == "upgrade") {
            upgrade = true;
        } else if (name == "connection") {
            for (const QByteArray& token : value.split(',')) {
                if (token.trimmed().toLower() == "upgrade") connectionUpgrade = true;
            }
        }
    }
    if (method == "CONNECT") {
        refuse(405, QStringLiteral("CONNECT is not supported"));
        return false;
    }
    // A chunked body has no size up front; our clients always send one.
    if (transferEncoding) {
        refuse(411, QStringLiteral("Send the body with a Content-Length"));
        return false;
    }
    if (length.value_or(0) > bodyLimit_) {
        refuse(413, QStringLiteral("The request body is too large"));
        return false;
    }
    if (upgrade && connectionUpgrade) {
        // What follows an upgrade is the websocket's, not HTTP.
        disconnect(socket_, nullptr, this, nullptr);
        return false;
    }
    bodyLeft_ = length.value_or(0);
    return true;
}

void RequestScreen::refuse(int status, const QString& message) {
    QTcpSocket* socket = socket_;
    // Cut QHttpServer's reader off before it takes these bytes; from here
    // on whatever arrives is read and dropped.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted()) socket->commitTransaction();
    socket->skip(socket->bytesAvailable());
    socket->setReadBufferSize(64 * 1024);  // drained in small pieces
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });

    const HttpReply reply = HttpReply::error(status, message);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
                  "\r\nContent-Type: " + reply.contentType +
                  "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + reply.body);
    QTimer::singleShot(kDrainMs, socket, [socket] { socket->disconnectFromHost(); });
    deleteLater();
}

}  // namespace

HttpListener::HttpListener(qint64 bodyLimit, QObject* parent)
    : QTcpServer(parent), bodyLimit_(bodyLimit) {}

void HttpListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    new RequestScreen(socket, bodyLimit_);
    addPendingConnection(socket);
}
