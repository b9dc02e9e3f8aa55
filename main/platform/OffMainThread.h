#pragma once

#include "platform/Task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Background work has a pool of its own: Qt's painting splits its fills over
// the global pool and waits for them, so a long task there would hold up a frame.
inline QThreadPool& offMainThreadPool() {
    static QThreadPool pool;
    return pool;
}

// co_await a piece of work run on a pool thread; the coroutine resumes on
// the main thread with its result. Like ReplyFinished, it never resumes
// once `context` is gone, and its frame is freed then. The work must touch
// nothing the main thread owns.
template <typename T>
class OffMainThread {
  public:
    OffMainThread(std::function<T()> work, QObject* context)
        : work_(std::move(work)),
          context_(context),
          result_(std::make_shared<std::optional<T>>()) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        auto parked = std::make_shared<detail::Parked>(waiter);
        offMainThreadPool().start([work = work_, result = result_, context = context_, parked] {
            *result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [context, parked] {
                    if (context)
                        parked->resume();
                    else
                        parked->drop();
                },
                Qt::QueuedConnection);
        });
    }
    T await_resume() { return std::move(**result_); }

  private:
    std::function<T()> work_;
    QPointer<QObject> context_;
    std::shared_ptr<std::optional<T>> result_;
};
