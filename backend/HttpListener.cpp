#include "HttpListener.h"

#include "Admission.h"
#include "EpollDispatcher.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "PeerAddress.h"
#include "ThreadInbox.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace {

// How long a refused connection is still read, and what it sends dropped:
// a client busy sending its body gets to read the answer before the close.
constexpr int kDrainMs = 1000;
// What the socket takes from the kernel ahead of us: a whole head fits.
constexpr qint64 kReadBuffer = HttpListener::kMaxHeadBytes + 16 * 1024;
// What is looked at first for the end of a head.
constexpr qsizetype kFirstLook = 1024;
// A streamed file is fed out while less than this waits to be sent.
constexpr qint64 kFeedBelow = 256 * 1024;
constexpr qint64 kFeedChunk = 64 * 1024;
// A request answered is kept until the next one only below this size.
constexpr qint64 kKeepBodyBelow = 64 * 1024;
// Requests read ahead of their answers, and the bodies they may hold
// (the first request read is not bound by these).
constexpr qsizetype kMaxAhead = 64;
constexpr qint64 kAheadBytes = 1024 * 1024;

QByteArray reason(int status) {
    switch (status) {
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

bool isToken(QByteArrayView text) {
    static const QByteArrayView kMarks("!#$%&'*+-.^_`|~");
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kMarks.contains(c);
    });
}

// Header names and the tokens looked for are ASCII, whatever case they are sent in.
bool sameLetters(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsLetters(QByteArrayView text, QByteArrayView part) {
    return QLatin1StringView(text).contains(QLatin1StringView(part), Qt::CaseInsensitive);
}

// Calls `each(name, value)` for the header lines of a head that
// scanHead() took, the value trimmed, until it returns false.
template <typename Each>
void forEachHeader(QByteArrayView lines, Each each) {
    while (!lines.isEmpty()) {
        qsizetype end = lines.indexOf('\n');
        QByteArrayView line = end < 0 ? lines : lines.first(end);
        lines = end < 0 ? QByteArrayView() : lines.sliced(end + 1);
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            if (!each(QByteArrayView(), line)) return;
            continue;
        }
        if (!each(line.first(colon), line.sliced(colon + 1).trimmed())) return;
    }
}

// The value of the header `lowerName` in `lines`: repeated ones joined by
// ", ". No copy unless it is repeated.
QByteArray headerIn(QByteArrayView lines, QByteArrayView lowerName) {
    QByteArray found;
    bool seen = false;
    forEachHeader(lines, [&](QByteArrayView name, QByteArrayView value) {
        if (!sameLetters(name, lowerName)) return true;
        if (!seen)
            found = QByteArray::fromRawData(value.data(), value.size());
        else
            found = found + ", " + value.toByteArray();
        seen = true;
        return true;
    });
    return found;
}

// What a request head says, read without copying it: views into its text.
struct HeadScan {
    QByteArrayView method;
    QByteArrayView target;
    QByteArrayView lines;  // the header lines, after the request line
    std::optional<qint64> length;
    bool chunked = false;
    bool keepAlive = true;
    bool upgrade = false;
    bool interim = false;  // asks for "100 Continue"
};

// Reads a request head (without its blank line); none when it is not
// well-formed HTTP/1.x. A line break anywhere but between lines, folded
// lines and odd names are refused, so no value carries a line break.
std::optional<HeadScan> scanHead(QByteArrayView text) {
    const qsizetype firstEnd = text.indexOf('\n');
    for (QByteArrayView rest = text; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        // Only a line that a break follows ends with '\r', and has no other.
        const qsizetype returns = line.count('\r');
        if (end >= 0 ? (returns != 1 || !line.endsWith('\r')) : returns != 0) return std::nullopt;
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (end >= 0 && rest.isEmpty()) return std::nullopt;  // an empty last line
    }
    const QByteArrayView requestLine = (firstEnd < 0 ? text : text.first(firstEnd)).trimmed();
    HeadScan head;
    const qsizetype space1 = requestLine.indexOf(' ');
    const qsizetype space2 = space1 < 0 ? -1 : requestLine.indexOf(' ', space1 + 1);
    if (space2 < 0 || requestLine.indexOf(' ', space2 + 1) >= 0) return std::nullopt;
    head.method = requestLine.first(space1);
    head.target = requestLine.sliced(space1 + 1, space2 - space1 - 1);
    const QByteArrayView version = requestLine.sliced(space2 + 1);
    if (!isToken(head.method) || !head.target.startsWith('/')) return std::nullopt;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
    head.lines = firstEnd < 0 ? QByteArrayView() : text.sliced(firstEnd + 1);

    bool valid = true;
    QByteArrayView connection;  // the last one given
    bool connectionUpgrade = false;
    forEachHeader(head.lines, [&](QByteArrayView name, QByteArrayView value) {
        if (name.isEmpty() || !isToken(name)) return valid = false;
        if (sameLetters(name, "content-length")) {
            bool ok = !value.isEmpty() && value.size() <= 18 &&
                      std::all_of(value.begin(), value.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
            const qint64 parsed = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (head.length && *head.length != parsed)) return valid = false;
            head.length = parsed;
        } else if (sameLetters(name, "transfer-encoding")) {
            head.chunked = true;
        } else if (sameLetters(name, "connection")) {
            connection = value;
            for (QByteArrayView rest = value; !rest.isEmpty();) {
                const qsizetype comma = rest.indexOf(',');
                if (sameLetters((comma < 0 ? rest : rest.first(comma)).trimmed(), "upgrade"))
                    connectionUpgrade = true;
                rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
            }
        }
        return true;
    });
    if (!valid) return std::nullopt;
    head.upgrade = connectionUpgrade && sameLetters(headerIn(head.lines, "upgrade"), "websocket");
    head.keepAlive = version == "HTTP/1.1" ? !containsLetters(connection, "close")
                                           : containsLetters(connection, "keep-alive");
    head.interim =
        head.length.value_or(0) > 0 && sameLetters(headerIn(head.lines, "expect"), "100-continue");
    return head;
}

// The request a scanned head makes, without its body.
HttpRequest requestOf(const HeadScan& head) {
    HttpRequest request;
    request.method = QString::fromLatin1(head.method).toUpper();
    request.setTarget(head.target.toByteArray());
    auto& headers = request.headers;
    forEachHeader(head.lines, [&](QByteArrayView name, QByteArrayView value) {
        const QByteArray key = name.toByteArray().toLower();
        if (const auto known = headers.find(key); known != headers.end())
            *known += ", " + value.toByteArray();
        else
            headers.insert(key, value.toByteArray());
        return true;
    });
    return request;
}

QByteArray replyHead(const HttpReply& reply, qint64 length, bool close) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (close) head += "Connection: close\r\n";
    return head + "\r\n";
}

}  // namespace

QByteArray RequestHead::header(QByteArrayView lowerName) const {
    // Its own bytes: a caller may keep it beyond the head's buffer.
    QByteArray value = headerIn(lines, lowerName);
    value.detach();
    return value;
}

// One thread that reads and writes connections, with the sockets it owns.
class HttpLane : public QObject, public std::enable_shared_from_this<HttpLane> {
  public:
    explicit HttpLane(HttpListener& listener) : listener_(listener) {
        thread_.setObjectName(QStringLiteral("http"));
        // A lane holds hundreds of sockets, realtime ones included.
        thread_.setEventDispatcher(new EpollDispatcher);
        inbox_ = new ThreadInbox(this);
        moveToThread(&thread_);
        thread_.start();
    }
    // On the listener's thread: the connections close on their own thread.
    ~HttpLane() override {
        QMetaObject::invokeMethod(
            this, [this] { qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    void adopt(qintptr descriptor, const std::optional<QSslConfiguration>& tls);
    // Answers from the listener's thread come through here, many to an event.
    ThreadInbox& inbox() { return *inbox_; }

  private:
    HttpListener& listener_;
    QThread thread_;
    ThreadInbox* inbox_;
};

// One client connection, from its first byte to its close. It lives on its
// lane's thread; only the handler runs on the listener's.
//
// Requests are read as they arrive, also while earlier ones on the
// connection wait for their answers, so each is stamped when it reached us
// rather than when its turn came; the answers go out in the order the
// requests came. How far reading runs ahead is bounded, so a client that
// pipelines and never reads holds a few answers at most.
class HttpConnection : public QObject {
  public:
    HttpConnection(HttpListener& listener, std::weak_ptr<HttpLane> lane, QTcpSocket* socket,
                   QString address)
        : QObject(socket),
          listener_(listener),
          lane_(std::move(lane)),
          socket_(socket),
          address_(std::move(address)) {
        socket_->setReadBufferSize(kReadBuffer);
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &HttpConnection::expired);
        connect(socket_, &QIODevice::readyRead, this, &HttpConnection::read);
        connect(socket_, &QIODevice::bytesWritten, this, [this] { flush(false); });
        connect(socket_, &QAbstractSocket::disconnected, socket_, &QObject::deleteLater);
        arm(listener_.limits_.idleTimeoutMs);
    }
    ~HttpConnection() override { release(); }

    // The answer to the request numbered `seq`; it goes out once those read
    // before it have.
    void answer(quint64 seq, const HttpReply& reply) {
        if (closing_ || seq < firstSeq_ || seq - firstSeq_ >= quint64(slots_.size())) return;
        Slot& slot = slots_[qsizetype(seq - firstSeq_)];
        if (slot.reply) return;
        slot.reply = reply;
        flush();
    }

  private:
    // A request read whose answer has not gone out yet.
    struct Slot {
        std::optional<HttpReply> reply;
        std::shared_ptr<const HttpRequest> request;
        bool close = false;    // the connection closes after this answer
        bool refusal = false;  // and still reads a moment for the client's sake
    };

    // Whether the next request may be read now.
    bool mayRead() const {
        if (closing_ || lastRead_) return false;
        // Answers given as they are read (refusals) leave no slot: a client
        // that pipelines and never reads must still stop being read.
        if (socket_->bytesToWrite() >= kFeedBelow) return false;
        if (slots_.isEmpty()) return true;
        return slots_.size() < kMaxAhead && heldBytes_ < kAheadBytes && !file_;
    }

    void read() {
        // What this pass reads reached us by now, and no sooner than the
        // thread's last look at its sockets when it is busy.
        const qint64 since = EpollDispatcher::readySinceNs();
        const qint64 now = since > 0 ? std::min(since, Admission::nowNs()) : Admission::nowNs();
        // The answers given as they are read, refusals mostly, go to the
        // kernel together at the end: a write costs about what a refusal
        // costs otherwise.
        reading_ = true;
        while (mayRead()) {
            const qint64 available = socket_->bytesAvailable();
            if (available <= 0) break;
            if (head_) {
                const qint64 take = std::min(available, bodyLeft_);
                head_->request.body.append(socket_->read(take));
                bodyLeft_ -= take;
                arm(listener_.limits_.idleTimeoutMs);  // a stalled body times out
                if (bodyLeft_ == 0) dispatch(now);
                continue;
            }
            if (!readHead(now)) break;
        }
        reading_ = false;
        if (closing_) return;
        hand();
        if (!closing_) updateTimer();
    }

    // What stopped reading may have passed: a buffered request gets no
    // signal of its own.
    void resume() {
        if (resumePosted_ || !mayRead() || socket_->bytesAvailable() <= 0) return;
        resumePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                resumePosted_ = false;
                read();
            },
            Qt::QueuedConnection);
    }

    // False when no whole head is there yet, when it waits for the answers
    // before it, or when the connection was refused or handed over.
    bool readHead(qint64 now) {
        // Blank lines between requests are allowed and skipped.
        while (socket_->bytesAvailable() > 0) {
            char peeked[2];
            const QByteArrayView next(peeked, std::max<qint64>(socket_->peek(peeked, 2), 0));
            if (next.startsWith("\r\n"))
                socket_->skip(2);
            else if (next.startsWith('\n'))
                socket_->skip(1);
            else
                break;
        }
        if (socket_->bytesAvailable() <= 0) return false;
        // Most heads are short: a small look first, so that a buffer of
        // pipelined requests is not copied whole for each of them.
        char first[kFirstLook];
        QByteArrayView window(first, std::max<qint64>(socket_->peek(first, kFirstLook), 0));
        QByteArray larger;
        qsizetype end = window.indexOf("\r\n\r\n");
        if (end < 0 && window.size() == kFirstLook) {
            larger = socket_->peek(HttpListener::kMaxHeadBytes + 4);
            window = larger;
            end = window.indexOf("\r\n\r\n");
        }
        if (end < 0) {
            if (window.size() >= HttpListener::kMaxHeadBytes + 4) {
                refuse(431, QStringLiteral("The request head is too large"));
            } else if (!headStarted_) {
                // Runs from the first byte of the head on.
                headStarted_ = true;
                arm(listener_.limits_.headTimeoutMs);
            }
            return false;
        }
        const QByteArrayView text = window.first(end);
        const auto head = scanHead(text);
        if (!head) {
            refuse(400, QStringLiteral("Malformed request"));
            return false;
        }
        const QString path = HttpRequest::pathOf(head->target);
        const bool handOff = head->upgrade && path == listener_.upgradePath_ && listener_.upgrade_;
        // A websocket, or an interim answer, needs the connection to itself:
        // it waits until every answer before it went out.
        if ((handOff || head->interim) &&
            (!slots_.isEmpty() || file_ || socket_->bytesToWrite() > 0)) {
            headStarted_ = false;
            return false;
        }
        if (handOff) {
            handOver();
            return false;
        }
        socket_->skip(end + 4);
        headStarted_ = false;
        if (sameLetters(head->method, "connect")) {
            refuse(405, QStringLiteral("CONNECT is not supported"));
            return false;
        }
        // A chunked body has no size up front; our clients always send one.
        if (head->chunked) {
            refuse(411, QStringLiteral("Send the body with a Content-Length"));
            return false;
        }
        const qint64 length = head->length.value_or(0);
        if (length > listener_.limits_.bodyLimit(path)) {
            refuse(413, QStringLiteral("The request body is too large"));
            return false;
        }
        if (head->interim) socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        // Whole already, as nearly every request is: decided before a byte
        // of it is kept, and a request turned away costs little more than
        // its answer. Still read whole, so the next request starts where it
        // ends.
        const bool whole = socket_->bytesAvailable() >= length;
        if (whole && listener_.limits_.early) {
            if (auto reply =
                    listener_.limits_.early(RequestHead{head->method, path, now, head->lines})) {
                socket_->skip(length);
                answerEarly(std::move(*reply), head->keepAlive);
                return true;
            }
        }
        head_ = Pending{requestOf(*head), head->keepAlive, {}};
        head_->request.remoteAddress = address_;
        if (whole) {
            head_->request.body = socket_->read(length);
            dispatch(now);
            return true;
        }
        if (listener_.limits_.early) head_->head = text.toByteArray();
        bodyLeft_ = length;
        head_->request.body.reserve(bodyLeft_);
        arm(listener_.limits_.idleTimeoutMs);
        return true;
    }

    // The request in head_ is whole.
    void dispatch(qint64 now) {
        Pending pending = std::move(*head_);
        head_.reset();
        pending.request.receivedNs = now;
        // A body that came after its head: decided on now that it is whole.
        if (!pending.head.isEmpty()) {
            const auto head = scanHead(pending.head);
            if (auto reply = listener_.limits_.early(
                    RequestHead{head->method, pending.request.path, now, head->lines}))
                return answerEarly(std::move(*reply), pending.keepAlive);
        }
        if (!pending.keepAlive) lastRead_ = true;
        const quint64 seq = firstSeq_ + quint64(slots_.size());
        auto request = std::make_shared<const HttpRequest>(std::move(pending.request));
        heldBytes_ += request->body.size();
        slots_.append(Slot{std::nullopt, request, !pending.keepAlive, false});
        HttpListener* listener = &listener_;
        // Read and cleared only on this thread; the answer comes back here.
        QPointer<HttpConnection> self(this);
        listener->inbox_->post([listener, lane = lane_, self, seq, request] {
            listener->handler_(*request, [lane, self, seq](const HttpReply& reply) {
                const auto alive = lane.lock();
                if (!alive) return;
                alive->inbox().post([self, seq, reply] {
                    if (self) self->answer(seq, reply);
                });
            });
        });
    }

    // Answers the request just read with what `early` gave, in its turn.
    void answerEarly(HttpReply reply, bool keepAlive) {
        if (!keepAlive) lastRead_ = true;
        slots_.append(Slot{std::move(reply), nullptr, !keepAlive, false});
        flush();
    }

    // Sends the answers that are due, in order, feeding a file out as the
    // peer takes it; closes once a closing answer went out. `handNow`: hands
    // what waits to the kernel now rather than on the thread's next round,
    // which a busy thread with many sockets reaches late. Not while the
    // socket tells what it wrote: what is written from there is not told.
    void flush(bool handNow = true) {
        if (closing_) return;
        while (true) {
            while (file_ && socket_->bytesToWrite() < kFeedBelow) {
                const QByteArray chunk = file_->read(kFeedChunk);
                if (chunk.isEmpty()) {
                    if (!file_->atEnd()) {  // shorter than announced
                        closing_ = true;
                        return socket_->abort();
                    }
                    file_.reset();
                    break;
                }
                socket_->write(chunk);
            }
            if (file_ || closeAfter_ || slots_.isEmpty() || !slots_.first().reply) break;
            send(slots_.takeFirst());
            ++firstSeq_;
        }
        if (reading_) return;  // read() goes on, and hands what it wrote at its end
        if (handNow) {
            hand();
            if (closing_) return;
        }
        if (closeAfter_ && !file_ && socket_->bytesToWrite() == 0) return close();
        resume();
        updateTimer();
    }

    // Hands what waits to the kernel. What it wrote may call flush() again,
    // from here, which may close the connection.
    void hand() {
        if (handing_ || socket_->bytesToWrite() <= 0) return;
        handing_ = true;
        socket_->flush();
        handing_ = false;
    }

    void send(const Slot& slot) {
        const HttpReply& reply = *slot.reply;
        if (slot.request) {
            // A client's own pipeline is not the server's delay.
            const qint64 now = Admission::nowNs();
            if (listener_.limits_.sent)
                listener_.limits_.sent(*slot.request,
                                       now - std::max(slot.request->receivedNs, lastSentNs_));
            lastSentNs_ = now;
            heldBytes_ -= slot.request->body.size();
            // Kept until the next answer, so the handler's thread, done with
            // it long before, is rarely the one that frees it: freeing
            // another thread's memory takes that thread's allocator lock. A
            // large body is not held while the connection idles.
            handled_ = slot.request->body.size() > kKeepBodyBelow ? nullptr : slot.request;
        }
        file_ = reply.file;
        const qint64 length = file_ ? file_->size() - file_->pos() : reply.body.size();
        if (!reply.wire.isEmpty() && !file_ && !slot.close)
            socket_->write(reply.wire);
        else
            socket_->write(replyHead(reply, length, slot.close) + reply.body);
        if (slot.close) {
            closeAfter_ = true;
            drainBeforeClose_ = slot.refusal;
            slots_.clear();
        }
    }

    void close() {
        closing_ = true;
        timer_.stop();
        if (!drainBeforeClose_) return socket_->disconnectFromHost();
        // A client busy sending its body gets to read the answer first.
        QTimer::singleShot(kDrainMs, socket_, [socket = socket_] { socket->disconnectFromHost(); });
    }

    void updateTimer() {
        if (closing_ || headStarted_) return;  // a head runs against its own deadline
        if (head_ || file_ || socket_->bytesToWrite() > 0 || slots_.isEmpty())
            arm(listener_.limits_.idleTimeoutMs);  // a stalled body or reader, or idle
        else
            disarm();  // a handler may take its time; the client waits for it
    }

    // Starting a QTimer walks every timer of the thread, and a request moves
    // its connection's deadline several times: the timer is restarted only
    // when it would fire too late, and checks the deadline when it fires.
    void arm(int ms) {
        const QDeadlineTimer deadline(ms);
        deadline_ = deadline;
        if (timer_.isActive() && firesAt_ <= deadline) return;
        firesAt_ = deadline;
        timer_.start(ms);
    }
    void disarm() { deadline_ = QDeadlineTimer(QDeadlineTimer::Forever); }
    void expired() {
        if (deadline_.isForever()) return;
        if (const qint64 left = deadline_.remainingTime(); left > 0) {
            firesAt_ = deadline_;
            timer_.start(int(left));
            return;
        }
        timedOut();
    }

    void timedOut() {
        if (headStarted_) {
            refuse(408, QStringLiteral("The request head came too slowly"));
            return;
        }
        // Idle between requests, a stalled body or a peer not reading.
        closing_ = true;
        socket_->abort();
    }

    // Answers `status` after the answers before it, then closes; nothing
    // more is read.
    void refuse(int status, const QString& message) {
        lastRead_ = true;
        headStarted_ = false;
        head_.reset();
        timer_.stop();
        disarm();
        // Whatever arrives from here on is read and dropped.
        QTcpSocket* socket = socket_;
        disconnect(socket, &QIODevice::readyRead, this, nullptr);
        socket->skip(socket->bytesAvailable());
        connect(socket, &QIODevice::readyRead, this,
                [socket] { socket->skip(socket->bytesAvailable()); });
        slots_.append(Slot{HttpReply::error(status, message), nullptr, true, true});
        flush();
    }

    void handOver() {
        // The websocket side reads the head itself.
        closing_ = true;
        timer_.stop();
        QTcpSocket* socket = socket_;
        disconnect(socket, nullptr, this, nullptr);
        disconnect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(0);
        release();
        deleteLater();
        setParent(nullptr);
        socket->setParent(nullptr);
        listener_.upgrade_(socket);
    }

    // Frees the connection's place among its address's.
    void release() {
        if (released_) return;
        released_ = true;
        listener_.release(address_);
    }

    HttpListener& listener_;
    std::weak_ptr<HttpLane> lane_;
    QTcpSocket* socket_;
    QString address_;
    QTimer timer_;
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
    QDeadlineTimer firesAt_;
    bool headStarted_ = false;
    // A request read up to its body, and whether more of it follows it.
    struct Pending {
        HttpRequest request;
        bool keepAlive = true;
        QByteArray head;  // its head's text while `early` has not seen it
    };
    std::optional<Pending> head_;  // whose body is being read
    qint64 bodyLeft_ = 0;
    QList<Slot> slots_;                           // in the order read
    quint64 firstSeq_ = 0;                        // the number of slots_.first()
    qint64 heldBytes_ = 0;                        // bodies of the requests in slots_
    std::shared_ptr<const HttpRequest> handled_;  // the last one answered
    std::shared_ptr<QFile> file_;
    bool resumePosted_ = false;
    bool handing_ = false;     // in flush(), handing bytes to the kernel
    bool reading_ = false;     // in read(), which hands what it wrote at its end
    qint64 lastSentNs_ = 0;    // when the last answer went out
    bool lastRead_ = false;    // no request after the last one read
    bool closeAfter_ = false;  // the closing answer went out
    bool drainBeforeClose_ = false;
    bool closing_ = false;
    bool released_ = false;
};

HttpListener::HttpListener(Limits limits, Handler handler, QObject* parent)
    : QTcpServer(parent),
      limits_(std::move(limits)),
      handler_(std::move(handler)),
      inbox_(new ThreadInbox(this)) {
    // Many clients may connect at once while the server is busy; beyond the
    // kernel's queue of unaccepted connections, a client that thinks it is
    // connected is dropped later without a word.
    setListenBacklogSize(1024);
    for (int i = 0; i < std::max(1, limits_.threads); ++i)
        lanes_.push_back(std::make_shared<HttpLane>(*this));
}

HttpListener::~HttpListener() {
    // The connections count themselves out here, so they go while this
    // is still whole.
    lanes_.clear();
    qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
}

HttpReply HttpListener::prepared(HttpReply reply) {
    reply.wire = replyHead(reply, reply.body.size(), false) + reply.body;
    return reply;
}

void HttpListener::setUpgrade(const QString& path, std::function<void(QTcpSocket*)> upgrade) {
    upgradePath_ = path;
    upgrade_ = std::move(upgrade);
}

bool HttpListener::admit(const QString& address) {
    QMutexLocker lock(&perAddressMutex_);
    int& count = perAddress_[address];
    if (count >= limits_.perAddress) {
        if (count == 0) perAddress_.remove(address);
        return false;
    }
    ++count;
    return true;
}

void HttpListener::release(const QString& address) {
    QMutexLocker lock(&perAddressMutex_);
    auto count = perAddress_.find(address);
    if (count != perAddress_.end() && --*count <= 0) perAddress_.erase(count);
}

void HttpListener::incomingConnection(qintptr descriptor) {
    HttpLane* lane = lanes_.at(nextLane_++ % lanes_.size()).get();
    QMetaObject::invokeMethod(
        lane, [lane, descriptor, tls = tls_] { lane->adopt(descriptor, tls); },
        Qt::QueuedConnection);
}

void HttpLane::adopt(qintptr descriptor, const std::optional<QSslConfiguration>& tls) {
    QSslSocket* secure = tls ? new QSslSocket(this) : nullptr;
    QTcpSocket* socket = secure ? secure : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    if (secure) {
        // Requests are read once decrypted; a failed handshake closes the
        // socket, and one that never ends runs into the idle timeout.
        secure->setSslConfiguration(*tls);
        connect(secure, &QSslSocket::sslErrors, secure, [secure] { secure->abort(); });
        secure->startServerEncryption();
    }
    const QString address = PeerAddress::key(socket->peerAddress());
    if (!listener_.admit(address)) {
        // Said in plain words, then closed; its requests are never read.
        const HttpReply reply = HttpReply::error(503, "Too many connections from this address");
        socket->write(replyHead(reply, reply.body.size(), true) + reply.body);
        socket->disconnectFromHost();
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kDrainMs, socket, &QObject::deleteLater);
        return;
    }
    new HttpConnection(listener_, weak_from_this(), socket, address);
}
