#pragma once

#include <QtGlobal>

#include <atomic>

// Whether an event insert is taken, judged by how long it has waited since
// its bytes were read off its socket: the wait of a server short of
// processor time shows there even when the server's own work looks cheap,
// and it grows while requests queue anywhere between the socket and the
// handler.
//
// An insert whose turn comes after more than `maxWaitNs` is refused then. A
// turn that came, or an answer that went out, after more than `shedAfterNs`
// while `queueAt` other inserts wait shows a queue: inserts read in the next `holdNs`
// are refused as they are read, so the queue drains and a refusal reaches
// its client at once instead of after the wait. A few slow inserts, as a
// burst from one client makes, are no queue.
// Times are monotonic nanoseconds from the caller, so tests give their own.
// Any thread.
class Admission {
  public:
    struct Limits {
        qint64 maxWaitNs = 250'000'000;
        qint64 shedAfterNs = 100'000'000;
        // Short, as every slow turn renews it: shedding lasts about as long
        // as the queue does, not a stretch of arrivals the server had room for.
        qint64 holdNs = 20'000'000;
        int queueAt = 64;
    };

    Admission() = default;
    explicit Admission(Limits limits) : limits_(limits) {}

    // As an insert is read, at `nowNs`: false when it is refused at once.
    bool takesArrival(qint64 nowNs) const {
        return nowNs >= shedUntilNs_.load(std::memory_order_relaxed);
    }
    // As the insert read at `receivedNs` gets its turn at `nowNs`: false
    // when it waited too long.
    // `othersWaiting`: inserts read and not yet answered besides this one.
    bool takesTurn(qint64 receivedNs, qint64 nowNs, int othersWaiting);
    // As the answer to an insert goes out at `nowNs`, `tookNs` after it was
    // read (or the answer before it on its connection went out).
    void answered(qint64 tookNs, qint64 nowNs, int othersWaiting) {
        note(tookNs, nowNs, othersWaiting);
    }

    // CLOCK_MONOTONIC, as the listener stamps requests.
    static qint64 nowNs();

  private:
    void note(qint64 waitedNs, qint64 nowNs, int othersWaiting);

    Limits limits_;
    std::atomic<qint64> shedUntilNs_{0};
};
