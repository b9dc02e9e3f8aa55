// Load program for zinvo-backend (run by hand, not a test). Starts the server
// in a temporary folder, pairs N couples with both partners' realtime sockets
// joined, then inserts events at a steady rate and measures, per event, the
// time from its planned send to its arrival on the partner's socket. A second
// phase sends back to back on every connection to find the ceiling.
//
//   build/bench/BackendLoad [--pairs 200] [--rate 1000] [--seconds 10]
//                           [--server PATH] [-- extra server arguments]
#include "support/LocalBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QByteArray kKey = kBackendKey.toUtf8();

QElapsedTimer gClock;
qint64 nowNs() {
    return gClock.nsecsElapsed();
}

// One keep-alive HTTP/1.1 connection; requests queue and go one at a time.
class HttpLink : public QObject {
  public:
    using Done = std::function<void(int status, const QByteArray& body)>;

    HttpLink(const QString& host, quint16 port) {
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(&socket_, &QTcpSocket::connected, this, [this] { pump(); });
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket_.connectToHost(host, port);
    }

    void send(const QByteArray& method, const QByteArray& path, const QByteArray& token,
              const QByteArray& body, const QByteArray& prefer, Done done) {
        QByteArray request = method + ' ' + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kKey +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n";
        if (!token.isEmpty()) request += "Authorization: Bearer " + token + "\r\n";
        if (!prefer.isEmpty()) request += "Prefer: " + prefer + "\r\n";
        queue_.push_back({request + "\r\n" + body, std::move(done)});
        pump();
    }
    bool idle() const { return !busy_ && queue_.empty(); }

  private:
    struct Pending {
        QByteArray bytes;
        Done done;
    };

    void pump() {
        if (busy_ || queue_.empty() || socket_.state() != QAbstractSocket::ConnectedState) return;
        busy_ = true;
        socket_.write(queue_.front().bytes);
    }

    void read() {
        buffer_ += socket_.readAll();
        while (busy_) {
            const int end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer_.left(end).toLower();
            const int at = head.indexOf("content-length:");
            const int length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (buffer_.size() < end + 4 + length) return;
            const int status = buffer_.mid(9, 3).toInt();
            const QByteArray body = buffer_.mid(end + 4, length);
            buffer_.remove(0, end + 4 + length);
            Done done = std::move(queue_.front().done);
            queue_.pop_front();
            busy_ = false;
            if (done) done(status, body);
            pump();
        }
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    std::deque<Pending> queue_;
    bool busy_ = false;
};

struct User {
    QByteArray id;
    QByteArray token;
};

struct Couple {
    User a, b;
    QByteArray id;
    std::unique_ptr<QWebSocket> socketA, socketB;
    std::unique_ptr<HttpLink> link;
};

QJsonValue parseBare(const QByteArray& body) {
    return QJsonDocument::fromJson("[" + body + "]").array().at(0);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    // The measuring side must not be the bottleneck: Qt's poll loop copes
    // with hundreds of sockets better than glib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    gClock.start();
    int pairs = 200, rate = 1000, seconds = 10;
    QStringList serverArgs;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--") {
            serverArgs = args.mid(i + 1);
            break;
        }
        if (i + 1 >= args.size()) break;
        if (args[i] == "--pairs")
            pairs = args[++i].toInt();
        else if (args[i] == "--rate")
            rate = args[++i].toInt();
        else if (args[i] == "--seconds")
            seconds = args[++i].toInt();
        else if (args[i] == "--server")
            qputenv("ZINVO_BACKEND_PROGRAM", args[++i].toLocal8Bit());
    }
    QTextStream out(stdout);

    // Every simulated user comes from 127.0.0.1: the limits per address are
    // raised to let them all in.
    const QString everyone = QString::number(pairs * 2 + 16);
    // HTTP: a link per pair and the setup links, besides each socket's opening.
    const QString connections = QString::number(pairs * 3 + 16);
    LocalBackend backend(QStringList{"--socket-idle", "600", "--sockets-per-address", everyone,
                                     "--connections-per-address", connections,
                                     "--signups-per-minute", everyone} +
                         serverArgs);
    if (!backend.start()) {
        out << "cannot start " << LocalBackend::program() << "\n";
        return 1;
    }
    const QString address = backend.address();
    const QUrl url(address);
    out << "server " << address << ", " << pairs << " pairs, " << rate << " inserts/s for "
        << seconds << " s\n";
    out.flush();

    // Setup over a handful of connections.
    std::vector<std::unique_ptr<HttpLink>> setup;
    for (int i = 0; i < 8; ++i)
        setup.push_back(std::make_unique<HttpLink>(url.host(), quint16(url.port())));
    std::vector<Couple> couples(static_cast<size_t>(pairs));
    int pending = 0;
    for (int i = 0; i < pairs * 2; ++i) {
        ++pending;
        setup[size_t(i) % setup.size()]->send(
            "POST", "/auth/v1/signup", {}, "{}", {}, [&, i](int, const QByteArray& body) {
                const QJsonObject o = QJsonDocument::fromJson(body).object();
                User user{o.value("user").toObject().value("id").toString().toUtf8(),
                          o.value("access_token").toString().toUtf8()};
                (i % 2 ? couples[size_t(i / 2)].b : couples[size_t(i / 2)].a) = user;
                --pending;
            });
    }
    waitUntil([&] { return pending == 0; }, 30000);
    for (int i = 0; i < pairs; ++i) {
        ++pending;
        Couple& c = couples[size_t(i)];
        HttpLink* link = setup[size_t(i) % setup.size()].get();
        link->send("POST", "/rest/v1/rpc/create_couple", c.a.token, R"({"p_name":"A"})", {},
                   [&, link](int, const QByteArray& body) {
                       const QByteArray join =
                           QJsonDocument(
                               QJsonObject{{"p_code", parseBare(body).toString()}, {"p_name", "B"}})
                               .toJson();
                       link->send("POST", "/rest/v1/rpc/join_couple", c.b.token, join, {},
                                  [&](int status, const QByteArray& answer) {
                                      if (status == 200)
                                          c.id = parseBare(answer).toString().toUtf8();
                                      --pending;
                                  });
                   });
    }
    if (!waitUntil([&] { return pending == 0; }, 30000)) {
        out << "pairing did not finish\n";
        return 1;
    }

    // Pushes: the partner's arrival time per event sequence number.
    std::vector<qint64> planned;
    std::vector<qint64> arrived;
    std::vector<qint64> acked;
    int joined = 0, refusedJoins = 0;
    QString wsBase = address;
    wsBase.replace("http://", "ws://");
    const QUrl wsUrl(wsBase + "/realtime/v1/websocket?apikey=" + kKey + "&vsn=1.0.0");
    for (Couple& c : couples) {
        for (int side = 0; side < 2; ++side) {
            auto socket = std::make_unique<QWebSocket>();
            const User& user = side ? c.b : c.a;
            const QByteArray me = user.id;
            QWebSocket* raw = socket.get();
            QObject::connect(raw, &QWebSocket::connected, [raw, &c, user] {
                const QJsonObject change{{"event", "INSERT"},
                                         {"schema", "public"},
                                         {"table", "events"},
                                         {"filter", "couple_id=eq." + QString::fromUtf8(c.id)}};
                const QJsonObject config{{"broadcast", QJsonObject{{"self", false}}},
                                         {"presence", QJsonObject{{"key", ""}}},
                                         {"postgres_changes", QJsonArray{change}}};
                raw->sendTextMessage(
                    QJsonDocument(
                        QJsonObject{{"topic", "realtime:couple-" + QString::fromUtf8(c.id)},
                                    {"event", "phx_join"},
                                    {"ref", "1"},
                                    {"join_ref", "1"},
                                    {"payload",
                                     QJsonObject{{"config", config},
                                                 {"access_token", QString::fromUtf8(user.token)}}}})
                        .toJson(QJsonDocument::Compact));
            });
            QObject::connect(raw, &QWebSocket::textMessageReceived, [&, me](const QString& text) {
                const qint64 at = nowNs();
                const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                const QString event = m.value("event").toString();
                if (event == "phx_reply") {
                    if (m.value("payload").toObject().value("status").toString() == "ok")
                        ++joined;
                    else
                        ++refusedJoins;
                } else if (event == "postgres_changes") {
                    const QJsonObject record = m.value("payload")
                                                   .toObject()
                                                   .value("data")
                                                   .toObject()
                                                   .value("record")
                                                   .toObject();
                    if (record.value("sender").toString().toUtf8() == me) return;  // own echo
                    const size_t seq = size_t(
                        record.value("payload").toObject().value("text").toString().toLongLong());
                    if (seq < arrived.size() && arrived[seq] == 0) arrived[seq] = at;
                }
            });
            raw->open(wsUrl);
            (side ? c.socketB : c.socketA) = std::move(socket);
        }
        c.link = std::make_unique<HttpLink>(url.host(), quint16(url.port()));
    }
    if (!waitUntil([&] { return joined + refusedJoins == pairs * 2; }, 30000) || refusedJoins > 0) {
        out << "joined " << joined << " sockets, refused " << refusedJoins << "\n";
        return 1;
    }
    out << "ready: " << pairs << " pairs, " << joined << " sockets joined\n";
    out.flush();

    auto insert = [&](size_t seq, std::function<void()> after) {
        Couple& c = couples[seq % couples.size()];
        const User& sender = (seq / couples.size()) % 2 ? c.b : c.a;
        const QByteArray body = R"({"couple_id":")" + c.id + R"(","sender":")" + sender.id +
                                R"(","kind":"note","payload":{"text":")" +
                                QByteArray::number(qulonglong(seq)) + "\"}}";
        c.link->send("POST", "/rest/v1/events", sender.token, body, "return=minimal",
                     [&, seq, after](int status, const QByteArray&) {
                         if (status == 201) acked[seq] = nowNs();
                         if (after) after();
                     });
    };
    auto report = [&](const char* phase, size_t first, size_t count, qint64 start, qint64 end) {
        std::vector<double> push, ack;
        size_t ok = 0, missing = 0;
        for (size_t i = first; i < first + count; ++i) {
            if (acked[i]) {
                ++ok;
                ack.push_back(double(acked[i] - planned[i]) / 1e6);
            }
            if (arrived[i])
                push.push_back(double(arrived[i] - planned[i]) / 1e6);
            else if (acked[i])
                ++missing;
        }
        std::printf(
            "%s: %zu inserts acknowledged in %.2f s = %.0f inserts/s; pushes missing: %zu\n", phase,
            ok, double(end - start) / 1e9, double(ok) / (double(end - start) / 1e9), missing);
        std::printf("  insert-to-push latency: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    percentile(push, 0.5), percentile(push, 0.99), percentile(push, 1.0));
        std::printf("  insert acknowledgement:  median %.2f ms, p99 %.2f ms\n",
                    percentile(ack, 0.5), percentile(ack, 0.99));
        std::fflush(stdout);
    };

    // Phase 1: a steady rate, each insert planned at its own moment.
    const size_t steadyCount = size_t(rate) * size_t(seconds);
    planned.assign(steadyCount, 0);
    arrived.assign(steadyCount, 0);
    acked.assign(steadyCount, 0);
    const qint64 start = nowNs();
    size_t issued = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        const qint64 now = nowNs();
        while (issued < steadyCount && start + qint64(double(issued) * 1e9 / rate) <= now) {
            planned[issued] = start + qint64(double(issued) * 1e9 / rate);
            insert(issued, nullptr);
            ++issued;
        }
        if (issued == steadyCount) pacer.stop();
    });
    pacer.start(1);
    waitUntil([&] { return issued == steadyCount; }, seconds * 1000 + 10000);
    waitUntil(
        [&] {
            for (size_t i = 0; i < steadyCount; ++i)
                if (!acked[i] || !arrived[i]) return false;
            return true;
        },
        5000);
    qint64 lastAck = 0;
    for (qint64 t : acked) lastAck = std::max(lastAck, t);
    report("steady", 0, steadyCount, start, lastAck);

    // Phase 2: every connection sends back to back for a few seconds.
    const size_t base = steadyCount;
    const qint64 burstNs = qint64(std::max(3, seconds / 2)) * 1000000000LL;
    const size_t capacity = base + size_t(pairs) * 4000;
    planned.resize(capacity, 0);
    arrived.resize(capacity, 0);
    acked.resize(capacity, 0);
    const qint64 burstStart = nowNs();
    int running = 0;
    // Each connection numbers its own inserts: base + round * pairs + pair.
    std::vector<size_t> rounds(size_t(pairs), 0);
    std::function<void(size_t)> chain = [&](size_t pair) {
        const size_t seq = base + rounds[pair] * size_t(pairs) + pair;
        if (nowNs() - burstStart >= burstNs || seq >= capacity) {
            --running;
            return;
        }
        ++rounds[pair];
        planned[seq] = nowNs();
        insert(seq, [&chain, pair] { chain(pair); });
    };
    for (int p = 0; p < pairs; ++p) {
        ++running;
        chain(size_t(p));
    }
    waitUntil([&] { return running == 0; }, int(burstNs / 1000000) + 10000);
    const qint64 burstEnd = nowNs();
    waitUntil(
        [&] {
            for (size_t i = base; i < capacity; ++i)
                if (planned[i] && acked[i] && !arrived[i]) return false;
            return true;
        },
        5000);
    report("back to back", base, capacity - base, burstStart, burstEnd);

    return backend.terminate() == 0 ? 0 : 1;
}
