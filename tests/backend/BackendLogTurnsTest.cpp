#include "LogTurns.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the threads did, in order.
struct Journal {
    QMutex mutex;
    QStringList entries;
    void add(const QString& entry) {
        QMutexLocker lock(&mutex);
        entries.append(entry);
    }
    QStringList read() {
        QMutexLocker lock(&mutex);
        return entries;
    }
};

std::unique_ptr<QThread> start(std::function<void()> work) {
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->start();
    return thread;
}

}  // namespace

// A checkpoint that asks for its turn waits for the transaction under way,
// and goes before a transaction that begins after it asked, so a writer that
// commits back to back cannot keep it out.
TEST(BackendLogTurns, ACheckpointGoesBetweenTwoTransactions) {
    LogTurns turns;
    Journal journal;
    turns.beginWrite();  // a transaction under way

    const auto checkpoint = start([&] {
        turns.beginCheckpoint();
        journal.add("checkpoint");
        QThread::msleep(20);
        journal.add("checkpoint done");
        turns.endCheckpoint();
    });
    QThread::msleep(50);
    EXPECT_TRUE(journal.read().isEmpty()) << "went in during a transaction";

    const auto next = start([&] {
        turns.beginWrite();
        journal.add("next transaction");
        turns.endWrite();
    });
    QThread::msleep(50);
    EXPECT_TRUE(journal.read().isEmpty()) << "a transaction went in while a checkpoint waited";

    journal.add("transaction done");
    turns.endWrite();
    checkpoint->wait();
    next->wait();
    EXPECT_EQ(journal.read(), (QStringList{"transaction done", "checkpoint", "checkpoint done",
                                           "next transaction"}));

    // With no checkpoint asked for, transactions do not wait for each other.
    turns.beginWrite();
    const auto other = start([&] {
        turns.beginWrite();
        turns.endWrite();
    });
    EXPECT_TRUE(other->wait(5000));
    turns.endWrite();
}

// A log past its bound holds new writes back until the checkpoint has had
// its turn, or the log turned out short.
TEST(BackendLogTurns, AnOverflowingLogHoldsWritesUntilTheCheckpoint) {
    LogTurns turns;
    Journal journal;
    const auto write = [&](const QString& name) {
        return start([&turns, &journal, name] {
            turns.beginWrite();
            journal.add(name);
            turns.endWrite();
        });
    };

    turns.overflow();
    EXPECT_TRUE(turns.overflowing());
    const auto held = write("held write");
    QThread::msleep(50);
    EXPECT_TRUE(journal.read().isEmpty()) << "wrote past the bound";
    turns.beginCheckpoint();
    journal.add("checkpoint");
    turns.endCheckpoint();
    EXPECT_TRUE(held->wait(5000));
    EXPECT_EQ(journal.read(), (QStringList{"checkpoint", "held write"}));
    EXPECT_FALSE(turns.overflowing());

    turns.overflow();
    const auto settled = write("settled write");
    QThread::msleep(50);
    EXPECT_EQ(journal.read().size(), 2);
    turns.settle();
    EXPECT_TRUE(settled->wait(5000));
    EXPECT_FALSE(turns.overflowing());
}
