#include "LogTurns.h"

void LogTurns::beginWrite() {
    QMutexLocker lock(&mutex_);
    while (wanted_ || checkpointing_) changed_.wait(&mutex_);
    ++writing_;
}

void LogTurns::endWrite() {
    QMutexLocker lock(&mutex_);
    if (--writing_ == 0) changed_.wakeAll();
}

void LogTurns::beginCheckpoint() {
    QMutexLocker lock(&mutex_);
    wanted_ = true;
    while (writing_ > 0) changed_.wait(&mutex_);
    wanted_ = false;
    checkpointing_ = true;
}

void LogTurns::endCheckpoint() {
    QMutexLocker lock(&mutex_);
    checkpointing_ = false;
    changed_.wakeAll();
}
