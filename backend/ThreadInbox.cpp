/*
 * Queues closures under a mutex and runs them in batches from one queued Qt event.
 */
#include "ThreadInbox.h"

#include <QMetaObject>

void ThreadInbox::post(std::function<void()> work) {
    {
        QMutexLocker lock(&mutex_);
        waiting_.push_back(std::move(work));
        if (posted_) return;
        posted_ = true;
    }
    QMetaObject::invokeMethod(this, &ThreadInbox::drain, Qt::QueuedConnection);
}

void ThreadInbox::drain() {
    std::vector<std::function<void()>> work;
    {
        QMutexLocker lock(&mutex_);
        work.swap(waiting_);
        posted_ = false;
    }
    // Run with the lock released, so an item may call post itself; its work then waits for a new
    // event.
    for (auto& item : work) item();
}
