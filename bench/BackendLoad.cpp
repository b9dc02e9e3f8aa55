// Load program for zinvo-backend (run by hand, not a test). Starts the server
// in a temporary folder, pairs N couples with both partners' realtime sockets
// joined, then offers inserts at a steady rate and measures, per insert, the
// time from its planned send to its answer and to its arrival on the
// partner's socket. The pairs are spread over several client threads, each
// with its own event loop, so the client is not what saturates first; each
// pair's HTTP connection pipelines its requests, so an insert is sent at its
// planned moment however slow the server is.
//
// Every insert is accounted for: acknowledged (201), refused (503), failed
// otherwise, or never answered; an acknowledged insert whose push never
// reached the partner is counted as a missing push. The size of the server's
// write-ahead log is sampled ten times a second.
//
//   build/bench/BackendLoad [--pairs 200] [--rate 1000] [--seconds 10]
//                           [--threads 4] [--grace 10] [--server PATH]
//                           [--server-cpus LIST] [-- extra server arguments]
//
// --grace: how long, after its last send, a thread still waits for answers
// and pushes before it counts them as missing.
// --server-cpus: the processors the server runs on, listed as taskset takes
// them ("0" holds it to one core); the client threads stay off them.
#include "EpollDispatcher.h"
#include "support/LocalBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

const QByteArray kKey = kBackendKey.toUtf8();

QElapsedTimer gClock;
qint64 nowNs() {
    return gClock.nsecsElapsed();
}

// One keep-alive HTTP/1.1 connection. Requests are written as they come
// (pipelined); answers arrive in their order.
class HttpLink : public QObject {
  public:
    using Done = std::function<void(int status, const QByteArray& body)>;

    HttpLink(const QString& host, quint16 port) {
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(&socket_, &QTcpSocket::connected, this, [this] {
            // Set before the connection, the option would be dropped: Nagle
            // would hold each pipelined request until the one before it is
            // acknowledged, and the server would be blamed for the wait.
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket_.write(unsent_);
            unsent_.clear();
        });
        connect(&socket_, &QTcpSocket::disconnected, this, [this] { closed_ = true; });
        connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
            closed_ = true;
            error_ = socket_.errorString();
        });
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
        request += "\r\n" + body;
        waiting_.push_back(std::move(done));
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            // Handed to the kernel now, not on the thread's next round.
            socket_.write(request);
            socket_.flush();
        } else {
            unsent_ += request;
        }
    }
    // Requests sent whose answer has not come; none will once it closed.
    size_t waiting() const { return waiting_.size(); }
    bool closed() const { return closed_; }
    QString error() const { return error_; }

  private:
    void read() {
        buffer_ += socket_.readAll();
        while (!waiting_.empty()) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer_.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (buffer_.size() < end + 4 + length) return;
            const int status = buffer_.mid(9, 3).toInt();
            const QByteArray body = buffer_.mid(end + 4, length);
            buffer_.remove(0, end + 4 + length);
            Done done = std::move(waiting_.front());
            waiting_.pop_front();
            if (done) done(status, body);
        }
    }

    QTcpSocket socket_;
    QByteArray buffer_;
    QByteArray unsent_;
    std::deque<Done> waiting_;
    bool closed_ = false;
    QString error_;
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

// What the threads share. Each insert belongs to one pair and each pair to
// one thread, so every slot of the per-insert tables has a single writer.
struct Run {
    QString address;
    int pairs = 0, rate = 0, threads = 0;
    size_t inserts = 0;
    std::vector<qint64> planned, answered, arrived;
    std::vector<int> status;  // 0: no answer
    std::atomic<int> ready{0}, failed{0}, finished{0}, lostLinks{0};
    std::atomic<bool> go{false};
    std::atomic<qint64> start{0};
    // How long a thread waits for answers and pushes after its last send.
    int graceMs = 10'000;
};

// One client thread: sets up its share of the pairs, then sends their inserts.
void work(Run& run, int index) {
    const QUrl url(run.address);
    const QString host = url.host();
    const quint16 port = quint16(url.port());
    std::vector<size_t> mine;  // pair numbers
    for (int p = index; p < run.pairs; p += run.threads) mine.push_back(size_t(p));
    std::vector<Couple> couples(mine.size());
    auto fail = [&run] { run.failed.fetch_add(1); };

    HttpLink setup(host, port);
    int pending = 0;
    for (size_t i = 0; i < couples.size() * 2; ++i) {
        ++pending;
        setup.send("POST", "/auth/v1/signup", {}, "{}", {}, [&, i](int, const QByteArray& body) {
            const QJsonObject o = QJsonDocument::fromJson(body).object();
            User user{o.value("user").toObject().value("id").toString().toUtf8(),
                      o.value("access_token").toString().toUtf8()};
            (i % 2 ? couples[i / 2].b : couples[i / 2].a) = user;
            --pending;
        });
    }
    if (!waitUntil([&] { return pending == 0; }, 60000)) return fail();
    for (Couple& c : couples) {
        ++pending;
        setup.send("POST", "/rest/v1/rpc/create_couple", c.a.token, R"({"p_name":"A"})", {},
                   [&](int, const QByteArray& body) {
                       const QByteArray join =
                           QJsonDocument(
                               QJsonObject{{"p_code", parseBare(body).toString()}, {"p_name", "B"}})
                               .toJson(QJsonDocument::Compact);
                       setup.send("POST", "/rest/v1/rpc/join_couple", c.b.token, join, {},
                                  [&](int status, const QByteArray& answer) {
                                      if (status == 200)
                                          c.id = parseBare(answer).toString().toUtf8();
                                      --pending;
                                  });
                   });
    }
    if (!waitUntil([&] { return pending == 0; }, 60000)) return fail();

    int joined = 0, refusedJoins = 0;
    QString wsBase = run.address;
    wsBase.replace("http://", "ws://");
    const QUrl wsUrl(wsBase + "/realtime/v1/websocket?apikey=" + kKey + "&vsn=1.0.0");
    for (size_t k = 0; k < couples.size(); ++k) {
        Couple& c = couples[k];
        if (c.id.isEmpty()) return fail();
        for (int side = 0; side < 2; ++side) {
            auto socket = std::make_unique<QWebSocket>();
            const User user = side ? c.b : c.a;
            QWebSocket* raw = socket.get();
            QObject::connect(raw, &QWebSocket::connected, [raw, id = c.id, user] {
                const QJsonObject change{{"event", "INSERT"},
                                         {"schema", "public"},
                                         {"table", "events"},
                                         {"filter", "couple_id=eq." + QString::fromUtf8(id)}};
                const QJsonObject config{{"broadcast", QJsonObject{{"self", false}}},
                                         {"presence", QJsonObject{{"key", ""}}},
                                         {"postgres_changes", QJsonArray{change}}};
                raw->sendTextMessage(
                    QJsonDocument(
                        QJsonObject{{"topic", "realtime:couple-" + QString::fromUtf8(id)},
                                    {"event", "phx_join"},
                                    {"ref", "1"},
                                    {"join_ref", "1"},
                                    {"payload",
                                     QJsonObject{{"config", config},
                                                 {"access_token", QString::fromUtf8(user.token)}}}})
                        .toJson(QJsonDocument::Compact));
            });
            QObject::connect(
                raw, &QWebSocket::textMessageReceived, [&, me = user.id](const QString& text) {
                    const qint64 at = nowNs();
                    // Pushes are picked apart by hand: parsing each one whole
                    // would make this side, not the server, the one measured.
                    if (text.contains(QLatin1String("\"event\":\"postgres_changes\""))) {
                        const QByteArray bytes = text.toUtf8();
                        const qsizetype from = bytes.indexOf("\"sender\":\"");
                        if (from < 0 || bytes.mid(from + 10, me.size()) == me) return;  // own echo
                        const qsizetype mark = bytes.indexOf("\"text\":\"");
                        if (mark < 0) return;
                        const qsizetype end = bytes.indexOf('"', mark + 8);
                        const size_t seq = size_t(bytes.mid(mark + 8, end - mark - 8).toLongLong());
                        if (seq < run.inserts && run.arrived[seq] == 0) run.arrived[seq] = at;
                        return;
                    }
                    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (m.value("event").toString() != "phx_reply") return;
                    if (m.value("payload").toObject().value("status").toString() == "ok")
                        ++joined;
                    else
                        ++refusedJoins;
                });
            raw->open(wsUrl);
            (side ? c.socketB : c.socketA) = std::move(socket);
        }
        c.link = std::make_unique<HttpLink>(host, port);
    }
    const int sockets = int(couples.size()) * 2;
    if (!waitUntil([&] { return joined + refusedJoins == sockets; }, 60000) || refusedJoins > 0)
        return fail();
    // Each pair's connection answers once before the run, so a connection
    // the server never took is found here rather than counted as unanswered.
    int probed = 0;
    for (Couple& c : couples) {
        c.link->send("GET", "/rest/v1/vendrix?select=id", c.a.token, {}, {},
                     [&](int status, const QByteArray&) { probed += status == 200 ? 1 : 0; });
    }
    if (!waitUntil([&] { return probed == int(couples.size()); }, 60000)) return fail();
    run.ready.fetch_add(1);
    waitUntil([&] { return run.go.load(); }, 600000);
    if (run.failed.load() > 0) return;

    // This thread's inserts in their order: insert `seq` goes to pair seq % pairs.
    std::vector<size_t> order;
    for (size_t seq = 0; seq < run.inserts; ++seq)
        if (int(seq % size_t(run.pairs)) % run.threads == index) order.push_back(seq);
    auto send = [&](size_t seq) {
        Couple& c = couples[(seq % size_t(run.pairs)) / size_t(run.threads)];
        const User& sender = (seq / size_t(run.pairs)) % 2 ? c.b : c.a;
        const QByteArray body = R"({"couple_id":")" + c.id + R"(","sender":")" + sender.id +
                                R"(","kind":"note","payload":{"text":")" +
                                QByteArray::number(qulonglong(seq)) + "\"}}";
        c.link->send("POST", "/rest/v1/events", sender.token, body, "return=minimal",
                     [&run, seq](int status, const QByteArray&) {
                         run.answered[seq] = nowNs();
                         run.status[seq] = status;
                     });
    };
    const qint64 start = run.start.load();
    size_t next = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        const qint64 now = nowNs();
        while (next < order.size()) {
            const size_t seq = order[next];
            const qint64 due = start + qint64(double(seq) * 1e9 / run.rate);
            if (due > now) break;
            run.planned[seq] = due;
            send(seq);
            ++next;
        }
        if (next == order.size()) pacer.stop();
    });
    pacer.start(1);
    waitUntil([&] { return next == order.size(); }, 24 * 3600 * 1000);
    waitUntil(
        [&] {
            for (size_t seq : order) {
                if (run.status[seq] == 0 &&
                    !couples[(seq % size_t(run.pairs)) / size_t(run.threads)].link->closed())
                    return false;
                if (run.status[seq] == 201 && run.arrived[seq] == 0) return false;
            }
            return true;
        },
        run.graceMs);
    for (const Couple& c : couples) {
        if (!c.link->closed()) continue;
        run.lostLinks.fetch_add(1);
        if (run.lostLinks.load() == 1)
            std::printf("  a pair's connection failed: %s\n", qPrintable(c.link->error()));
    }
    run.finished.fetch_add(1);
    // Sockets and links close with this thread's objects.
}

// Seconds of CPU the process used so far; -1 when it cannot be read.
double cpuSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Processors as taskset lists them ("0", "0-1,3"); none when it does not read.
std::optional<cpu_set_t> cpuSet(const QString& list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& part : list.split(',')) {
        const QStringList ends = part.split('-');
        bool ok1 = false, ok2 = ends.size() == 1;
        const int first = ends.first().toInt(&ok1);
        const int last = ends.size() == 2 ? ends.last().toInt(&ok2) : first;
        if (!ok1 || !ok2 || ends.size() > 2 || first < 0 || last < first || last >= CPU_SETSIZE)
            return std::nullopt;
        for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
    }
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt's poll loop copes with hundreds of sockets better than glib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    gClock.start();
    Run run;
    int pairs = 200, rate = 1000, seconds = 10, threads = 4;
    QString serverCpus;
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
        else if (args[i] == "--threads")
            threads = args[++i].toInt();
        else if (args[i] == "--grace")
            run.graceMs = args[++i].toInt() * 1000;
        else if (args[i] == "--server")
            qputenv("ZINVO_BACKEND_PROGRAM", args[++i].toLocal8Bit());
        else if (args[i] == "--server-cpus")
            serverCpus = args[++i];
    }
    if (pairs < 1 || rate < 1 || seconds < 1 || threads < 1) {
        std::printf("--pairs, --rate, --seconds and --threads take positive numbers\n");
        return 2;
    }
    threads = std::min(threads, pairs);
    QTextStream out(stdout);

    // Every simulated user comes from 127.0.0.1: the limits per address are
    // raised to let them all in.
    const QString everyone = QString::number(pairs * 2 + 16);
    // HTTP: a link per pair and a setup link per thread, besides each socket's opening.
    const QString connections = QString::number(pairs * 3 + threads + 16);
    // Setting up many pairs takes a while: links made early must not be
    // closed as idle before the inserts start.
    LocalBackend backend(QStringList{"--socket-idle", "3600", "--idle-timeout-ms", "3600000",
                                     "--sockets-per-address", everyone, "--connections-per-address",
                                     connections, "--signups-per-minute", everyone} +
                         serverArgs);
    // Started from a thread held to those processors, the server sizes its
    // threads to them, as under taskset.
    const auto held = serverCpus.isEmpty() ? std::nullopt : cpuSet(serverCpus);
    if (!serverCpus.isEmpty() && (!held || sched_setaffinity(0, sizeof(cpu_set_t), &*held) != 0)) {
        out << "cannot hold the server to processors " << serverCpus << "\n";
        return 1;
    }
    const bool started = backend.start();
    if (held) {
        // The client threads, started from here on, stay off them.
        cpu_set_t rest;
        CPU_ZERO(&rest);
        for (int cpu = 0; cpu < std::min(CPU_SETSIZE, int(sysconf(_SC_NPROCESSORS_CONF))); ++cpu)
            if (!CPU_ISSET(cpu, &*held)) CPU_SET(cpu, &rest);
        if (CPU_COUNT(&rest) > 0) sched_setaffinity(0, sizeof(cpu_set_t), &rest);
    }
    if (!started) {
        out << "cannot start " << LocalBackend::program() << "\n";
        return 1;
    }
    run.address = backend.address();
    run.pairs = pairs;
    run.rate = rate;
    run.threads = threads;
    run.inserts = size_t(rate) * size_t(seconds);
    run.planned.assign(run.inserts, 0);
    run.answered.assign(run.inserts, 0);
    run.arrived.assign(run.inserts, 0);
    run.status.assign(run.inserts, 0);
    out << "server " << run.address << ", " << pairs << " pairs, " << rate << " inserts/s for "
        << seconds << " s, " << threads << " client threads\n";
    out.flush();

    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&run, t] { work(run, t); }));
        // Qt's own dispatcher polls every socket of the thread at each wake-up:
        // with hundreds per thread, the client would take the processor the
        // server is measured on.
        workers.back()->setEventDispatcher(new EpollDispatcher);
        workers.back()->start();
    }
    if (!waitUntil([&] { return run.ready.load() + run.failed.load() == threads; }, 300000) ||
        run.failed.load() > 0) {
        out << "setup failed in " << run.failed.load() << " of " << threads << " threads\n";
        run.go = true;
        for (auto& w : workers) w->wait();
        return 1;
    }
    out << "ready: " << pairs << " pairs, " << pairs * 2 << " sockets joined\n";
    out.flush();

    const QString wal = backend.dataDir() + "/backend.sqlite-wal";
    const double cpuBefore = cpuSeconds(backend.pid());
    run.start = nowNs() + 100'000'000;
    run.go = true;
    qint64 largestLog = 0;
    int sampled = 0;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 size = QFileInfo(wal).size();
        largestLog = std::max(largestLog, size);
        if (++sampled % 100 == 0) {
            std::printf("  %3d s: log %.1f MB (largest so far %.1f MB)\n", sampled / 10,
                        double(size) / 1e6, double(largestLog) / 1e6);
            std::fflush(stdout);
        }
    });
    sampler.start(100);
    waitUntil([&] { return run.finished.load() == threads; }, 24 * 3600 * 1000);
    sampler.stop();
    const double cpuAfter = cpuSeconds(backend.pid());
    for (auto& w : workers) w->wait();

    std::vector<double> push, answer, refusal;
    size_t acknowledged = 0, refused = 0, otherwise = 0, unanswered = 0, missing = 0;
    qint64 lastAnswer = run.start;
    for (size_t i = 0; i < run.inserts; ++i) {
        if (run.status[i] == 0) {
            ++unanswered;
            continue;
        }
        lastAnswer = std::max(lastAnswer, run.answered[i]);
        answer.push_back(double(run.answered[i] - run.planned[i]) / 1e6);
        if (run.status[i] == 503) {
            ++refused;
            refusal.push_back(answer.back());
        } else if (run.status[i] != 201) {
            ++otherwise;
        } else {
            ++acknowledged;
            if (run.arrived[i])
                push.push_back(double(run.arrived[i] - run.planned[i]) / 1e6);
            else
                ++missing;
        }
    }
    const double span = double(lastAnswer - run.start) / 1e9;
    std::printf(
        "offered %zu inserts: acknowledged %zu (%.0f/s), refused with 503 %zu, other "
        "errors %zu, unanswered %zu; pushed %zu, pushes missing %zu\n",
        run.inserts, acknowledged, double(acknowledged) / span, refused, otherwise, unanswered,
        acknowledged - missing, missing);
    if (run.lostLinks.load() > 0)
        std::printf("  %d pairs' connections closed or failed\n", run.lostLinks.load());
    std::printf("  insert-to-push latency: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(push, 0.5), percentile(push, 0.99), percentile(push, 1.0));
    std::printf(
        "  insert answer latency:  median %.2f ms, p99 %.2f ms, max %.2f ms (503s: "
        "median %.2f ms, p99 %.2f ms)\n",
        percentile(answer, 0.5), percentile(answer, 0.99), percentile(answer, 1.0),
        percentile(refusal, 0.5), percentile(refusal, 0.99));
    if (cpuBefore >= 0 && cpuAfter >= 0)
        std::printf("  server CPU: %.0f%% of one core\n", 100 * (cpuAfter - cpuBefore) / span);
    std::printf("  write-ahead log (sampled every 0.1 s): largest %.1f MB, at the end %.1f MB\n",
                double(largestLog) / 1e6, double(QFileInfo(wal).size()) / 1e6);
    std::fflush(stdout);

    const bool clean = backend.terminate() == 0;
    return clean && unanswered == 0 && missing == 0 ? 0 : 1;
}
