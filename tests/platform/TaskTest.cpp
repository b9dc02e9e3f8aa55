/*
 * Checks that a coroutine's frame is freed exactly once, whether its wait ends normally or can no
 * longer end. Each coroutine keeps a counting object in its frame, so the count rises when the
 * frame goes, and a separate flag shows whether the code after the wait ran. The waits covered are
 * a network reply, a delay, work on another thread, and one task awaiting another.
 */
#include "platform/OffMainThread.h"
#include "platform/RunLoop.h"
#include "platform/Task.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A reply that finishes when the test says so.
class HeldReply : public QNetworkReply {
  public:
    HeldReply() { open(QIODevice::ReadOnly); }
    void abort() override {}
    // The finished state is set before the signal, and the signal is emitted directly, so a
    // listener on this thread runs before the call returns.
    void finish() {
        setFinished(true);
        emit finished();
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
};

// Counts the frames freed: one lives in each coroutine below.
struct Freed {
    int* count;
    ~Freed() { ++*count; }
};

// The frame keeps references to the caller's counters, so those variables must outlive it.
Task<int> awaitReply(QNetworkReply* reply, QObject* owner, int& freed, bool& resumed) {
    Freed mark{&freed};
    co_await ReplyFinished(reply, owner);
    resumed = true;
    co_return 7;
}

// Holds a second frame that waits on the first, to show that freeing one frees the other.
Task<void> awaitTask(Task<int> task, int& freed, int& got) {
    Freed mark{&freed};
    got = co_await task;
}

Task<void> awaitDelay(QObject* owner, int& freed, bool& resumed) {
    Freed mark{&freed};
    co_await Delay(1, owner);
    resumed = true;
}

Task<void> awaitWork(QObject* owner, int& freed, bool& resumed) {
    Freed mark{&freed};
    co_await OffMainThread<int>([] { return 1; }, owner);
    resumed = true;
}

}  // namespace

TEST(Task, AWaitThatCanNeverEndFreesItsFrameWithEveryoneWaitingOnIt) {
    for (const bool ownerGoes : {true, false}) {
        SCOPED_TRACE(ownerGoes ? "the owner is destroyed" : "the reply is destroyed unfinished");
        auto owner = std::make_unique<QObject>();
        auto reply = std::make_unique<HeldReply>();
        int freed = 0, got = 0, thens = 0;
        bool resumed = false;
        Task<int> inner = awaitReply(reply.get(), owner.get(), freed, resumed);
        awaitTask(inner, freed, got);
        std::shared_ptr<Freed> counter(new Freed{&thens});
        inner.then([counter](int) { ADD_FAILURE() << "never resumed"; });
        // Drops the test's own hold, so the callback has the last one and the count rises only
        // when the callback is released.
        counter.reset();
        ASSERT_EQ(freed, 0);
        ASSERT_EQ(thens, 0) << "the waiting callback is held";

        if (ownerGoes)
            owner.reset();
        else
            reply.reset();
        EXPECT_EQ(freed, 2) << "the coroutine and the one awaiting it";
        EXPECT_EQ(thens, 1) << "the callback that waited is released";
        EXPECT_FALSE(resumed);
        // The task handle can still be asked after its frame has gone.
        EXPECT_FALSE(inner.done());

        // The reply is still there only in the row where the owner went.
        if (reply) reply->finish();  // too late: nothing is left to resume
        EXPECT_FALSE(resumed);
        EXPECT_EQ(freed, 2);
    }
}

TEST(Task, AFinishedReplyResumesOnceAndItsOwnerGoingLaterIsNothing) {
    auto owner = std::make_unique<QObject>();
    HeldReply reply;
    int freed = 0, got = 0;
    bool resumed = false;
    Task<int> inner = awaitReply(&reply, owner.get(), freed, resumed);
    awaitTask(inner, freed, got);
    reply.finish();
    EXPECT_TRUE(resumed);
    // No event loop ran in between: the finish resumed the inner coroutine, and its result passed
    // straight on to the outer one.
    EXPECT_EQ(got, 7);
    EXPECT_EQ(freed, 2);
    ASSERT_TRUE(inner.done());
    // The result is read after the frame was freed, so it has to live apart from the frame.
    EXPECT_EQ(inner.result(), 7);
    owner.reset();
    EXPECT_EQ(freed, 2);
}

TEST(Task, ADelayThatCannotResumeFreesItsFrame) {
    for (const bool ownerStays : {true, false}) {
        VirtualTime vt;
        auto owner = std::make_unique<QObject>();
        int freed = 0;
        bool resumed = false;
        awaitDelay(owner.get(), freed, resumed);
        if (!ownerStays) owner.reset();
        // Just past the one-second delay, so the wait is due in both rows.
        RunLoop::advance(1.1);
        EXPECT_EQ(resumed, ownerStays);
        EXPECT_EQ(freed, 1) << ownerStays;
    }

    QObject owner;
    int freed = 0;
    bool resumed = false;
    {
        VirtualTime vt;
        awaitDelay(&owner, freed, resumed);
    }  // the clock goes back to real time: its pending waits are dropped
    EXPECT_FALSE(resumed);
    EXPECT_EQ(freed, 1);

    // The program quits while a real delay is pending.
    freed = 0;
    // The exit comes on the first turn, well before the real one-second delay is due.
    awaitDelay(&owner, freed, resumed);
    wait(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(freed, 1);
}

TEST(Task, WorkOffTheMainThreadWhoseOwnerIsGoneFreesItsFrameWhenItIsDone) {
    for (const bool ownerStays : {true, false}) {
        auto owner = std::make_unique<QObject>();
        int freed = 0;
        bool resumed = false;
        awaitWork(owner.get(), freed, resumed);
        if (!ownerStays) owner.reset();
        // The pool finishes the work first; processing events then lets the main thread take up
        // the result, so both steps are needed in this order.
        offMainThreadPool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(resumed, ownerStays);
        EXPECT_EQ(freed, 1) << ownerStays;
    }
}
