// Soak run of the cloud client (run by hand, not a test). Two clients with
// their own profiles pair through zinvo-backend and send each other events
// at a steady rate, while the server is killed (SIGKILL) and started again on
// the same port every few seconds. At the end it reports how many events
// arrived, how many twice, how many out of order, and the longest delay from
// send() to the partner's event handler.
//
//   build/bench/CloudSoak [--events 10000] [--rate 200] [--kill-every 3]
//                         [--down 0.5] [--settle 120] [--server PATH]
#include "ServiceSet.h"
#include "cloud/CoupleCloud.h"
#include "platform/Settings.h"
#include "support/LocalBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Side {
    QString name;
    std::unique_ptr<CoupleCloud> cloud;
    std::vector<qint64> sentAt;  // ns since start, per sequence number
    int sent = 0;
    // What arrived from the other side.
    std::vector<int> arrivals;
    int received = 0, duplicates = 0, outOfOrder = 0, last = -1;
    qint64 longestNs = 0;
};

double arg(const QStringList& args, const QString& name, double fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toDouble() : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int events = int(arg(args, "--events", 10000));
    const double rate = arg(args, "--rate", 200);
    const double killEvery = arg(args, "--kill-every", 3);
    const double down = arg(args, "--down", 0.5);
    const double settleSeconds = arg(args, "--settle", 120);
    if (const qsizetype i = args.indexOf("--server"); i >= 0 && i + 1 < args.size())
        qputenv("ZINVO_BACKEND_PROGRAM", args[i + 1].toLocal8Bit());

    QTemporaryDir dir;
    Settings::useFile(dir.filePath("settings.ini"));  // never the user's own
    const ServiceSet services;
    LocalBackend server({}, dir.filePath("server"));
    if (!server.start()) {
        std::fprintf(stderr, "the backend did not start (%s)\n",
                     qPrintable(LocalBackend::program()));
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    Side a, b;
    a.name = "A";
    b.name = "B";
    for (Side* side : {&a, &b}) {
        side->cloud =
            std::make_unique<CoupleCloud>(CloudBackend{server.address(), kBackendKey},
                                          CloudProfile{side->name + ".", dir.filePath(side->name)});
        side->sentAt.assign(size_t(events / 2), 0);
    }
    const auto receiveOn = [&](Side& me, Side& from) {
        me.arrivals.assign(size_t(events / 2), 0);
        me.cloud->onEvent = [&me, &from, &clock](const CloudEvent& e) {
            if (e.kind != EventKind::heart || !e.payload.text) return;
            const int seq = e.payload.text->section('-', 1).toInt();
            if (seq < 0 || seq >= int(me.arrivals.size())) return;
            if (me.arrivals[size_t(seq)]++ > 0) {
                ++me.duplicates;
                return;
            }
            ++me.received;
            if (seq != me.last + 1) ++me.outOfOrder;
            me.last = seq;
            me.longestNs = std::max(me.longestNs, clock.nsecsElapsed() - from.sentAt[size_t(seq)]);
        };
    };
    receiveOn(a, b);
    receiveOn(b, a);

    a.cloud->start();
    b.cloud->start();
    using Status = CoupleCloud::Status;
    if (!waitUntil(
            [&] {
                return a.cloud->status() == Status::unpaired() &&
                       b.cloud->status() == Status::unpaired();
            },
            10000)) {
        std::fprintf(stderr, "the clients did not sign in\n");
        return 1;
    }
    const Task<CloudResult<QString>> invite = a.cloud->createInvite("A");
    waitUntil([&] { return invite.done(); }, 10000);
    if (!invite.done() || !invite.result()) return 1;
    const Task<CloudResult<void>> joined = b.cloud->join(*invite.result(), "B");
    if (!waitUntil(
            [&] {
                return joined.done() && a.cloud->isPaired() && a.cloud->inStep() &&
                       b.cloud->inStep();
            },
            20000)) {
        std::fprintf(stderr, "the clients did not pair\n");
        return 1;
    }
    std::printf("paired; sending %d events at %.0f/s, killing the server every %.1f s\n", events,
                rate, killEvery);

    // Sending: the two sides take turns.
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sending;
    sending.start();
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // Catches up after a busy moment, so the rate holds on average.
        while (a.sent + b.sent < rate * double(sending.elapsed()) / 1000) {
            Side& side = (a.sent + b.sent) % 2 == 0 ? a : b;
            if (side.sent >= events / 2) {
                sender.stop();
                return;
            }
            side.sentAt[size_t(side.sent)] = clock.nsecsElapsed();
            side.cloud->send(EventKind::heart,
                             CloudPayload{.text = side.name + "-" + QString::number(side.sent)});
            ++side.sent;
        }
    });
    sender.start(10);
    double longestBackOff = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestBackOff =
            std::max({longestBackOff, a.cloud->reconnectDelay(), b.cloud->reconnectDelay()});
    });
    watch.start(50);

    // The killer: down for a moment, then back on the same port.
    int restarts = 0;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        server.kill();
        waitUntil([] { return false; }, int(down * 1000));
        if (!server.restart()) {
            std::fprintf(stderr, "the backend did not come back\n");
            QCoreApplication::exit(1);
        }
        ++restarts;
    });
    killer.start(int(killEvery * 1000));

    waitUntil([&] { return !sender.isActive(); }, 24 * 3600 * 1000);
    killer.stop();
    const qint64 sendingEnded = clock.elapsed();
    waitUntil([&] { return a.received + b.received >= events; }, int(settleSeconds * 1000));

    const int arrived = a.received + b.received;
    const int duplicates = a.duplicates + b.duplicates;
    const int outOfOrder = a.outOfOrder + b.outOfOrder;
    std::printf("sent:          %d (A to B %d, B to A %d)\n", a.sent + b.sent, a.sent, b.sent);
    std::printf("arrived:       %d (missing %d)\n", arrived, a.sent + b.sent - arrived);
    std::printf("duplicated:    %d\n", duplicates);
    std::printf("out of order:  %d\n", outOfOrder);
    std::printf("longest delay: %.2f s\n", double(std::max(a.longestNs, b.longestNs)) / 1e9);
    std::printf("server kills:  %d; sending took %.1f s, all arrived %.1f s after the last send\n",
                restarts, double(sendingEnded) / 1000,
                double(clock.elapsed() - sendingEnded) / 1000);
    std::printf("still queued:  A %d, B %d; longest realtime back-off seen: %.0f s\n",
                a.cloud->pendingCount(), b.cloud->pendingCount(), longestBackOff);
    return arrived == events && duplicates == 0 && outOfOrder == 0 ? 0 : 2;
}
