#pragma once

#include <QMutex>
#include <QWaitCondition>

// Whose turn it is on the database file: writers' transactions, or the
// checkpoint that starts the write-ahead log over. The log can only start
// over while nobody writes, and a writer that commits back to back never
// leaves such a moment by itself; so a checkpoint that wants its turn gets
// it once the transactions under way end, before any new one begins.
// Any thread.
class LogTurns {
  public:
    void beginWrite();
    void endWrite();
    void beginCheckpoint();
    void endCheckpoint();

  private:
    QMutex mutex_;
    QWaitCondition changed_;
    int writing_ = 0;
    bool wanted_ = false;
    bool checkpointing_ = false;
};
