/*
 * Lets many writers run side by side or one checkpoint alone, with all state under one mutex.
 */
#include "LogTurns.h"

#include <QDeadlineTimer>

void LogTurns::beginWrite() {
    QMutexLocker lock(&mutex_);
    const QDeadlineTimer overflowWait(kOverflowWaitMs);
    while (wanted_ || checkpointing_ || (overflowing_ && !overflowWait.hasExpired()))
        changed_.wait(&mutex_, overflowing_ ? overflowWait : QDeadlineTimer::Forever);
    ++writing_;
}

void LogTurns::endWrite() {
    QMutexLocker lock(&mutex_);
    // Only the last writer out wakes the waiting checkpoint.
    if (--writing_ == 0) changed_.wakeAll();
}

void LogTurns::beginCheckpoint() {
    QMutexLocker lock(&mutex_);
    wanted_ = true;
    while (writing_ > 0) changed_.wait(&mutex_);
    // Both flags change under one lock, so no writer slips in between.
    wanted_ = false;
    checkpointing_ = true;
}

void LogTurns::endCheckpoint() {
    QMutexLocker lock(&mutex_);
    checkpointing_ = false;
    // Cleared however the checkpoint went, so held-back writers go on after its turn.
    overflowing_ = false;
    changed_.wakeAll();
}

void LogTurns::overflow() {
    QMutexLocker lock(&mutex_);
    overflowing_ = true;
}

void LogTurns::settle() {
    QMutexLocker lock(&mutex_);
    if (!overflowing_) return;
    overflowing_ = false;
    // Writers held back only by the overflow can start at once.
    changed_.wakeAll();
}

bool LogTurns::overflowing() {
    QMutexLocker lock(&mutex_);
    return overflowing_;
}
