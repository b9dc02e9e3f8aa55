#include "EpollDispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <cerrno>
#include <climits>
#include <ctime>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

qint64 nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Which readiness activates which notifier, as poll() reports them to Qt's
// own dispatcher. A hang-up also reaches a lone write notifier: level
// triggered, it would otherwise be reported again and again.
constexpr quint32 kReadReady = EPOLLIN | EPOLLHUP | EPOLLERR;
constexpr quint32 kWriteReady = EPOLLOUT | EPOLLHUP | EPOLLERR;
constexpr quint32 kExceptionReady = EPOLLPRI;

thread_local qint64 gReadySinceNs = 0;

}  // namespace

EpollDispatcher::EpollDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    if (epoll_ < 0 || wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0)
        qFatal("EpollDispatcher: cannot create an epoll set");
}

EpollDispatcher::~EpollDispatcher() {
    ::close(wake_);
    ::close(epoll_);
}

qint64 EpollDispatcher::readySinceNs() {
    return gReadySinceNs;
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    interrupted_.store(false, std::memory_order_relaxed);
    emit awake();
    QCoreApplication::sendPostedEvents();

    const bool includeTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool includeNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    int timeoutMs = 0;
    if (flags & QEventLoop::WaitForMoreEvents) {
        emit aboutToBlock();
        // Anything posted from here on writes the eventfd, which ends the wait.
        timeoutMs = includeTimers ? nextTimerMs() : -1;
    }
    if (interrupted_.load(std::memory_order_relaxed)) return false;

    int handled = waitForSockets(timeoutMs, includeNotifiers);
    if (includeTimers) handled += activateTimers();
    return handled > 0;
}

int EpollDispatcher::waitForSockets(int timeoutMs, bool includeNotifiers) {
    if (!includeNotifiers) {
        pollfd wake{wake_, POLLIN, 0};
        if (::poll(&wake, 1, timeoutMs) <= 0) return 0;
        drainWake();
        return 1;
    }
    // Room for every socket: what a look finds ready is all handed out in
    // its round. With less, the rest would wait for later rounds and be
    // taken as ready only since the look before theirs.
    if (events_.size() <= size_t(sockets_.size())) events_.resize(size_t(sockets_.size()) + 64);
    epoll_event* events = events_.data();
    // A look that finds sockets ready at once reports everything that came
    // before it began, so what a later look finds came after it began. A
    // look that waited reports what came as the wait ended. Preempted in
    // between, the thread may run much later than either; the clock is read
    // before the look, never after, so that time counts as waiting.
    const qint64 asked = nowNs();
    int ready = epoll_wait(epoll_, events, int(events_.size()), 0);
    if (ready > 0) {
        gReadySinceNs = lastLookNs_ > 0 ? lastLookNs_ : asked;
        lastLookNs_ = asked;
    } else if (timeoutMs != 0) {
        ready = epoll_wait(epoll_, events, int(events_.size()), timeoutMs);
        lastLookNs_ = gReadySinceNs = nowNs();
    } else {
        lastLookNs_ = asked;
    }
    int handled = 0;
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wake_) {
            drainWake();
            ++handled;
            continue;
        }
        const auto found = sockets_.constFind(fd);
        if (found == sockets_.constEnd()) continue;
        const quint32 what = events[i].events;
        if (found->read && (what & kReadReady)) pending_.append(found->read);
        if (found->write && (what & kWriteReady)) pending_.append(found->write);
        if (found->exception && (what & kExceptionReady)) pending_.append(found->exception);
    }
    // An activation may disable or delete a notifier still waiting here;
    // unregistering takes it off the list.
    while (!pending_.isEmpty()) {
        QSocketNotifier* notifier = pending_.takeFirst();
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        ++handled;
    }
    return handled;
}

void EpollDispatcher::drainWake() {
    // Read before the flag is cleared: cleared first, a wake-up in between
    // would write a count that this read swallows, and the flag, set again,
    // would keep every later wake-up from writing. Events posted before the
    // flag clears are sent at the start of the next round anyway.
    eventfd_t count = 0;
    eventfd_read(wake_, &count);
    woken_.store(false, std::memory_order_release);
}

void EpollDispatcher::wakeUp() {
    // Once per round: posting many events writes the eventfd once.
    if (woken_.exchange(true, std::memory_order_acq_rel)) return;
    eventfd_write(wake_, 1);
}

void EpollDispatcher::interrupt() {
    interrupted_.store(true, std::memory_order_relaxed);
    // Written even when a wake-up is on its way: the loop must see this one.
    woken_.store(true, std::memory_order_release);
    eventfd_write(wake_, 1);
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int fd = int(notifier->socket());
    Watched& watched = sockets_[fd];
    switch (notifier->type()) {
        case QSocketNotifier::Read:
            watched.read = notifier;
            break;
        case QSocketNotifier::Write:
            watched.write = notifier;
            break;
        case QSocketNotifier::Exception:
            watched.exception = notifier;
            break;
    }
    watch(fd, watched);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    pending_.removeAll(notifier);
    const int fd = int(notifier->socket());
    auto found = sockets_.find(fd);
    if (found == sockets_.end()) return;
    for (QSocketNotifier** slot : {&found->read, &found->write, &found->exception}) {
        if (*slot == notifier) *slot = nullptr;
    }
    watch(fd, *found);
    if (found->events == 0) sockets_.erase(found);
}

void EpollDispatcher::watch(int fd, Watched& watched) {
    const quint32 wanted = (watched.read ? quint32(EPOLLIN) : 0) |
                           (watched.write ? quint32(EPOLLOUT) : 0) |
                           (watched.exception ? quint32(EPOLLPRI) : 0);
    if (wanted == watched.events) return;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = fd;
    if (wanted == 0) {
        // Fails harmlessly when the descriptor was closed already, which
        // took it out of the set.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, &event);
    } else if (watched.events == 0) {
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST)
            epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
    } else if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
        // A descriptor closed while watched and opened again for another socket.
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    watched.events = wanted;
}

void EpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                    QObject* object) {
    auto found = timers_.find(timerId);
    if (found != timers_.end()) due_.erase(found->entry);
    Timer& timer = timers_[timerId];
    timer.interval = interval;
    timer.type = timerType;
    timer.object = object;
    timer.serial = nextSerial_++;
    timer.firing = false;
    timer.entry = due_.emplace(nowNs() + interval * 1'000'000, timerId);
    timer.dueNs = timer.entry->first;
}

void EpollDispatcher::schedule(int timerId, Timer& timer, qint64 dueNs) {
    due_.erase(timer.entry);
    timer.dueNs = dueNs;
    timer.entry = due_.emplace(dueNs, timerId);
}

bool EpollDispatcher::unregisterTimer(int timerId) {
    const auto found = timers_.find(timerId);
    if (found == timers_.end()) return false;
    due_.erase(found->entry);
    timers_.erase(found);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject* object) {
    bool any = false;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->object != object) {
            ++it;
            continue;
        }
        due_.erase(it->entry);
        it = timers_.erase(it);
        any = true;
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(
    QObject* object) const {
    QList<TimerInfo> out;
    for (auto it = timers_.constBegin(); it != timers_.constEnd(); ++it) {
        if (it->object == object) out.append(TimerInfo(it.key(), int(it->interval), it->type));
    }
    return out;
}

int EpollDispatcher::remainingTime(int timerId) {
    const auto found = timers_.constFind(timerId);
    if (found == timers_.constEnd()) return -1;
    const qint64 left = found->dueNs - nowNs();
    return left <= 0 ? 0 : int(std::min<qint64>((left + 999'999) / 1'000'000, INT_MAX));
}

int EpollDispatcher::nextTimerMs() const {
    if (due_.empty()) return -1;
    const qint64 left = due_.begin()->first - nowNs();
    return left <= 0 ? 0 : int(std::min<qint64>((left + 999'999) / 1'000'000, INT_MAX));
}

int EpollDispatcher::activateTimers() {
    if (due_.empty()) return 0;
    const qint64 now = nowNs();
    // The timers due now, each fired once; what they start waits for the
    // next round.
    QVarLengthArray<std::pair<int, quint64>, 16> ready;
    for (auto it = due_.begin(); it != due_.end() && it->first <= now; ++it)
        ready.append({it->second, timers_.value(it->second).serial});
    int fired = 0;
    for (const auto& [id, serial] : ready) {
        auto timer = timers_.find(id);
        if (timer == timers_.end() || timer->serial != serial || timer->firing ||
            timer->dueNs > now) {
            continue;
        }
        // A late round does not fire a repeating timer in a burst to catch up.
        const qint64 interval = timer->interval * 1'000'000;
        const qint64 next =
            timer->dueNs + interval > now ? timer->dueNs + interval : now + interval;
        schedule(id, *timer, next);
        timer->firing = true;  // a nested loop does not fire it again meanwhile
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer->object, &event);
        ++fired;
        // Stopped, or stopped and its id taken again, while it fired.
        timer = timers_.find(id);
        if (timer != timers_.end() && timer->serial == serial) timer->firing = false;
    }
    return fired;
}
