#include "Admission.h"
#include "EpollDispatcher.h"

#include "support/LocalBackend.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A thread running its event loop on an EpollDispatcher.
class EpollThread {
  public:
    EpollThread() {
        thread_.setEventDispatcher(new EpollDispatcher);
        context_->moveToThread(&thread_);
        thread_.start();
    }
    ~EpollThread() {
        // With what it holds, on its thread, as the thread ends.
        context_->deleteLater();
        thread_.quit();
        EXPECT_TRUE(thread_.wait(5000));
    }
    // Queued to the thread, as the server posts answers and pushes to its lanes.
    void run(std::function<void()> work) {
        QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
    }
    QObject* context() { return context_; }

  private:
    QThread thread_;
    QObject* context_ = new QObject;
};

}  // namespace

// A thread that sleeps with nothing but posted work to wake it must wake for
// every post: a wake-up lost once would leave it asleep for good. Several
// threads post at once, so posts land while it is waking up.
TEST(BackendEpollDispatcher, EveryPostWakesASleepingThread) {
    EpollThread thread;
    std::atomic<int> done{0};
    constexpr int kPosters = 4, kRounds = 400, kPerRound = 5;
    int expected = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QThread>> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back(QThread::create([&] {
                for (int i = 0; i < kPerRound; ++i) thread.run([&done] { done.fetch_add(1); });
            }));
            posters.back()->start();
        }
        for (auto& poster : posters) poster->wait();
        expected += kPosters * kPerRound;
        // Asleep again before the next round.
        ASSERT_TRUE(waitUntil([&] { return done.load() == expected; }, 2000)) << "round " << round;
    }
}

// Timers fire on time and as often as asked; one stopped, or one whose
// object went, never fires again.
TEST(BackendEpollDispatcher, TimersFireOnTimeAndStopWhenTold) {
    EpollThread thread;
    std::atomic<int> single{0}, repeated{0}, stoppedEarly{0}, remaining{-2};
    std::atomic<qint64> singleAfterMs{-1};
    thread.run([&, context = thread.context()] {
        auto* clock = new QElapsedTimer;
        clock->start();
        QTimer::singleShot(30, context, [&, clock] {
            singleAfterMs = clock->elapsed();
            ++single;
            delete clock;
        });
        auto* repeat = new QTimer(context);
        repeat->setInterval(5);
        QObject::connect(repeat, &QTimer::timeout, [&, repeat] {
            if (++repeated == 5) repeat->deleteLater();
        });
        repeat->start();
        auto* victim = new QTimer(context);
        victim->setSingleShot(true);
        QObject::connect(victim, &QTimer::timeout, [&] { ++stoppedEarly; });
        victim->start(20);
        remaining = victim->remainingTime();
        // Stopped by another timer before it was due.
        QTimer::singleShot(1, context, [victim] { victim->stop(); });
    });
    ASSERT_TRUE(waitUntil([&] { return single.load() == 1 && repeated.load() >= 5; }, 3000));
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(single.load(), 1);
    EXPECT_EQ(repeated.load(), 5);
    EXPECT_EQ(stoppedEarly.load(), 0);
    EXPECT_GE(singleAfterMs.load(), 30);
    EXPECT_GT(remaining.load(), 10);
    EXPECT_LE(remaining.load(), 20);
}

// A socket's notifier fires while it has something to read, level-triggered;
// a notifier switched off by another one's activation in the same round is
// not activated after all.
TEST(BackendEpollDispatcher, NotifiersFollowTheirSocketsAndTheirSwitch) {
    int pairA[2], pairB[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pairA), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pairB), 0);
    // Both readable before the thread watches them: they are found in one round.
    ASSERT_EQ(::write(pairA[1], "xy", 2), 2);
    ASSERT_EQ(::write(pairB[1], "xy", 2), 2);
    EpollThread thread;
    std::atomic<int> readsA{0}, readsB{0}, writable{0};
    QSocketNotifier *notifierA = nullptr, *notifierB = nullptr;
    std::atomic<bool> ready{false};
    thread.run([&, context = thread.context()] {
        notifierA = new QSocketNotifier(pairA[0], QSocketNotifier::Read, context);
        notifierB = new QSocketNotifier(pairB[0], QSocketNotifier::Read, context);
        // Whichever comes first switches the other off.
        QObject::connect(notifierA, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pairA[0], &byte, 1) == 1) ++readsA;
            notifierB->setEnabled(false);
        });
        QObject::connect(notifierB, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pairB[0], &byte, 1) == 1) ++readsB;
            notifierA->setEnabled(false);
        });
        auto* write = new QSocketNotifier(pairA[1], QSocketNotifier::Write, context);
        QObject::connect(write, &QSocketNotifier::activated, [&, write] {
            ++writable;
            write->setEnabled(false);
        });
        ready = true;
    });
    ASSERT_TRUE(waitUntil([&] { return ready.load() && writable.load() == 1; }, 2000));
    // Only the first activated reads, both its bytes.
    ASSERT_TRUE(waitUntil([&] { return readsA.load() + readsB.load() >= 2; }, 2000));
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(readsA.load() == 0 || readsB.load() == 0) << readsA.load() << " " << readsB.load();

    // Switched on again, the other reads its bytes too.
    thread.run([&] {
        notifierA->setEnabled(true);
        notifierA->disconnect();
        QObject::connect(notifierA, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pairA[0], &byte, 1) == 1) ++readsA;
        });
        notifierB->setEnabled(true);
        notifierB->disconnect();
        QObject::connect(notifierB, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pairB[0], &byte, 1) == 1) ++readsB;
        });
    });
    EXPECT_TRUE(waitUntil([&] { return readsA.load() == 2 && readsB.load() == 2; }, 2000))
        << readsA.load() << " " << readsB.load();
    // Closed from the other end: the read notifier hears of it.
    std::atomic<bool> hungUp{false};
    thread.run([&] {
        notifierA->disconnect();
        QObject::connect(notifierA, &QSocketNotifier::activated, [&] {
            char byte;
            if (::read(pairA[0], &byte, 1) == 0) {
                hungUp = true;
                notifierA->setEnabled(false);
            }
        });
    });
    ::close(pairA[1]);
    EXPECT_TRUE(waitUntil([&] { return hungUp.load(); }, 2000));
    thread.run([&] {
        delete notifierA;
        delete notifierB;
    });
    waitUntil([] { return false; }, 20);
    ::close(pairA[0]);
    ::close(pairB[0]);
    ::close(pairB[1]);
}

// What a busy thread finds ready at once may have been ready since its last
// look at its sockets, before its busy spell; what it waited for became
// ready as the wait ended. Requests are stamped by this, so every socket
// found ready in one look is handed out in that round, however many there
// are: one left for a later round would be stamped as of the look before
// its own, after its data came.
TEST(BackendEpollDispatcher, TellsSinceWhenWhatItFoundWasReady) {
    constexpr int kSockets = 300;  // more than one look used to hand out (256)
    std::vector<std::array<int, 2>> pairs(kSockets);
    for (auto& pair : pairs) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()), 0);
    EpollThread thread;
    std::vector<qint64> since(kSockets, -1);
    std::atomic<int> reads{0};
    std::atomic<bool> busy{false};
    thread.run([&, context = thread.context()] {
        for (int i = 0; i < kSockets; ++i) {
            auto* notifier = new QSocketNotifier(pairs[i][0], QSocketNotifier::Read, context);
            QObject::connect(notifier, &QSocketNotifier::activated, [&, i] {
                char bytes[16];
                if (::read(pairs[i][0], bytes, sizeof bytes) <= 0) return;  // closed at the end
                since[i] = EpollDispatcher::readySinceNs();
                ++reads;
            });
        }
    });
    waitUntil([] { return false; }, 50);  // asleep
    const qint64 woken = Admission::nowNs();
    ASSERT_EQ(::write(pairs[0][1], "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return reads.load() == 1; }));
    EXPECT_GE(since[0], woken);

    thread.run([&] {
        busy = true;
        QThread::msleep(100);
    });
    ASSERT_TRUE(waitUntil([&] { return busy.load(); }));
    const qint64 written = Admission::nowNs();
    for (auto& pair : pairs) ASSERT_EQ(::write(pair[1], "y", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return reads.load() == 1 + kSockets; }));
    for (int i = 0; i < kSockets; ++i) {
        EXPECT_LT(since[i], written) << i;
        EXPECT_GT(since[i], 0) << i;
    }
    EXPECT_EQ(EpollDispatcher::readySinceNs(), 0) << "a thread without the dispatcher";
    for (auto& pair : pairs) {
        ::close(pair[1]);
        ::close(pair[0]);
    }
}

// A thousand busy sockets do not hold the thread for one long round: they
// are served in the order found, a spell at a time, and between spells what
// was posted runs (answers and pushes go out). A socket that speaks again
// once served waits behind those found before, and one served in a later
// spell is stamped as of the look that first found it.
TEST(BackendEpollDispatcher, ServesSocketsInTurnAndRunsPostedWorkBetween) {
    constexpr int kSockets = 200;
    std::vector<std::array<int, 2>> pairs(kSockets);
    for (auto& pair : pairs) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()), 0);
    EpollThread thread;
    std::mutex mutex;
    std::vector<int> served;  // socket numbers, as read
    std::vector<qint64> since(kSockets, 0);
    std::atomic<bool> busy{false};
    thread.run([&, context = thread.context()] {
        for (int i = 0; i < kSockets; ++i) {
            auto* notifier = new QSocketNotifier(pairs[i][0], QSocketNotifier::Read, context);
            QObject::connect(notifier, &QSocketNotifier::activated, [&, i] {
                char bytes[16];
                if (::read(pairs[i][0], bytes, sizeof bytes) <= 0) return;  // closed at the end
                QThread::usleep(1000);                                      // each costs a while
                const std::lock_guard lock(mutex);
                if (since[i] == 0) since[i] = EpollDispatcher::readySinceNs();
                served.push_back(i);
            });
        }
    });
    std::atomic<bool> release{false};
    thread.run([&] {
        busy = true;
        while (!release.load()) QThread::usleep(200);
    });
    ASSERT_TRUE(waitUntil([&] { return busy.load(); }));
    const qint64 written = Admission::nowNs();
    for (auto& pair : pairs) ASSERT_EQ(::write(pair[1], "x", 1), 1);
    release = true;
    const auto count = [&] {
        const std::lock_guard lock(mutex);
        return served.size();
    };
    ASSERT_TRUE(waitUntil([&] { return count() >= 1; }));
    // The first speaks again, and work is posted, while the rest wait.
    ASSERT_EQ(::write(pairs[0][1], "y", 1), 1);
    std::atomic<int> postedAfter{-1};  // sockets served before the posted work ran
    thread.run([&] { postedAfter = int(count()); });
    ASSERT_TRUE(waitUntil([&] { return count() == kSockets + 1; }, 10000)) << count();

    EXPECT_GE(postedAfter.load(), 1);
    EXPECT_LT(postedAfter.load(), kSockets / 2) << "the posted work waited for the busy sockets";
    const std::lock_guard lock(mutex);
    // Each once in the order found, the first again only after all of them.
    std::vector<int> expected(kSockets);
    std::iota(expected.begin(), expected.end(), 0);
    expected.push_back(0);
    EXPECT_EQ(served, expected);
    for (int i = 0; i < kSockets; ++i) {
        EXPECT_LT(since[i], written) << i;
        EXPECT_GT(since[i], 0) << i;
    }
    for (auto& pair : pairs) {
        ::close(pair[1]);
        ::close(pair[0]);
    }
}
