#pragma once

#include "platform/RunLoop.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// An asynchronous operation of the cloud client on the main thread, written
// as a C++20 coroutine. A task starts running when it is called and keeps
// running when its handle is dropped ("start a task"); any number of callers
// may co_await the same task and each gets a copy of its result, which is
// what the one shared session renewal needs.
template <typename T = void>
class Task;

namespace detail {

template <typename T>
struct TaskState {
    std::optional<T> value;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    void set(T v) { value = std::move(v); }
    T get() const { return *value; }
};

template <>
struct TaskState<void> {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    void get() const {}
};

// Ends the coroutine: frees its frame first, then resumes whoever waits, so
// a waiter that drops the last handle cannot free the frame under our feet.
template <typename T>
struct TaskFinal {
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> self) noexcept {
        auto keep = state;
        keep->done = true;
        auto waiters = std::move(keep->waiters);
        self.destroy();
        for (auto waiter : waiters) waiter.resume();
    }
    void await_resume() const noexcept {}
};

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    TaskPromiseBase() = default;
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
    // A frame freed before it finished (what it waited on went away with
    // its owner) would leave its waiters suspended for good: they go with it.
    ~TaskPromiseBase() {
        if (state->done) return;
        auto waiters = std::move(state->waiters);
        for (auto waiter : waiters) waiter.destroy();
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    TaskFinal<T> final_suspend() noexcept { return {state}; }
    void unhandled_exception() noexcept { std::terminate(); }
};

// A suspended coroutine that is either resumed or freed, once: whichever of
// its wake-ups comes first wins and the others find nothing left to do. When
// every wake-up is gone unrun (a run loop reset or shut down), it is freed.
class Parked {
  public:
    explicit Parked(std::coroutine_handle<> handle) : handle_(handle) {}
    Parked(const Parked&) = delete;
    Parked& operator=(const Parked&) = delete;
    ~Parked() { drop(); }
    void resume() {
        if (auto h = std::exchange(handle_, {})) h.resume();
    }
    void drop() {
        if (auto h = std::exchange(handle_, {})) h.destroy();
    }

  private:
    std::coroutine_handle<> handle_;
};

}  // namespace detail

template <typename T>
class Task {
  public:
    struct promise_type : detail::TaskPromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        void return_value(T value) { this->state->set(std::move(value)); }
    };

    bool done() const { return state_->done; }
    // The result of a finished task.
    T result() const { return state_->get(); }
    bool sameAs(const Task& other) const { return state_ == other.state_; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) const { state_->waiters.push_back(waiter); }
    T await_resume() const { return state_->get(); }

    // For callers that are not coroutines: `fn` runs with the result once the
    // task has finished (at once when it already has).
    void then(std::function<void(T)> fn) const { thenImpl(*this, std::move(fn)); }

  private:
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
    static Task<void> thenImpl(Task task, std::function<void(T)> fn);

    std::shared_ptr<detail::TaskState<T>> state_;
};

template <>
class Task<void> {
  public:
    struct promise_type : detail::TaskPromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() {}
    };

    bool done() const { return state_->done; }
    bool sameAs(const Task& other) const { return state_ == other.state_; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) const { state_->waiters.push_back(waiter); }
    void await_resume() const noexcept {}

    void then(std::function<void()> fn) const { thenImpl(*this, std::move(fn)); }

  private:
    explicit Task(std::shared_ptr<detail::TaskState<void>> state) : state_(std::move(state)) {}
    static Task<void> thenImpl(Task task, std::function<void()> fn) {
        co_await task;
        fn();
    }

    std::shared_ptr<detail::TaskState<void>> state_;
};

template <typename T>
Task<void> Task<T>::thenImpl(Task task, std::function<void(T)> fn) {
    fn(co_await task);
}

// co_await a network reply until it has finished. The wait is tied to
// `context`: when that object goes away first, or the reply is destroyed
// unfinished, the coroutine is never resumed (it must not touch an owner that
// no longer exists) and its frame is freed, with the tasks waiting on it.
class ReplyFinished {
  public:
    ReplyFinished(QNetworkReply* reply, QObject* context) : reply_(reply), context_(context) {}
    bool await_ready() const { return reply_->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        auto parked = std::make_shared<detail::Parked>(waiter);
        QObject::connect(
            reply_, &QNetworkReply::finished, context_, [parked] { parked->resume(); },
            Qt::SingleShotConnection);
        QObject::connect(context_, &QObject::destroyed, reply_, [parked] { parked->drop(); });
        QObject::connect(reply_, &QObject::destroyed, context_, [parked] { parked->drop(); });
    }
    void await_resume() const {}

  private:
    QNetworkReply* reply_;
    QObject* context_;
};

// co_await a delay on the run loop (virtual in tests); like ReplyFinished,
// never resumes once `context` is gone, and frees the frame instead.
class Delay {
  public:
    Delay(double seconds, QObject* context) : seconds_(seconds), context_(context) {}
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        auto parked = std::make_shared<detail::Parked>(waiter);
        RunLoop::wait(seconds_, [parked, context = context_] {
            if (context)
                parked->resume();
            else
                parked->drop();
        });
    }
    void await_resume() const {}

  private:
    double seconds_;
    QPointer<QObject> context_;
};
