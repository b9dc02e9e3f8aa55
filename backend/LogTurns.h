#pragma once

#include <QMutex>
#include <QWaitCondition>

// Whose turn it is on the database file: writers' transactions, or the
// checkpoint that starts the write-ahead log over. The log can only start
// over while nobody writes, and a writer that commits back to back never
// leaves such a moment by itself; so a checkpoint that wants its turn gets
// it once the transactions under way end, before any new one begins.
//
// A log that passed its bound holds new writes back until the checkpoint
// has had its turn, so writes faster than the copying cannot grow it
// without end. Only until that turn, whether or not the log started over: a
// reader that stays (a backup) keeps it from starting over, and slows
// writes then rather than stopping them.
// Any thread.
class LogTurns {
  public:
    void beginWrite();
    void endWrite();
    void beginCheckpoint();
    void endCheckpoint();
    // The log passed its bound: the next writes wait for the checkpoint.
    void overflow();
    bool overflowing();
    // The log is short again without a restart: nobody waits for one.
    void settle();

    // The longest a write waits for an overflowing log, should the
    // checkpoint never come.
    static constexpr int kOverflowWaitMs = 2000;

  private:
    QMutex mutex_;
    QWaitCondition changed_;
    int writing_ = 0;
    bool wanted_ = false;
    bool checkpointing_ = false;
    bool overflowing_ = false;
};
