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

// Kinds of readiness found and not yet served (Watched::ready).
constexpr quint8 kRead = 1, kWrite = 2, kException = 4;
// How long a round serves sockets before what was posted meanwhile, and
// another look, get their turn: answers go out, and what came is stamped,
// within about this much however many sockets are busy.
constexpr qint64 kServeNs = 5'000'000;

thread_local qint64 gReadySinceNs = 0;

}  // namespace

EpollDispatcher::EpollDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      lastLookNs_(nowNs()) {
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
    // Room for every socket: a look takes in all that is ready, so that
    // nothing ready waits unseen, and unstamped, behind a full list.
    if (events_.size() <= size_t(sockets_.size())) events_.resize(size_t(sockets_.size()) + 64);
    epoll_event* events = events_.data();
    applyChanges();
    // A look that finds sockets ready at once reports everything that came
    // before it began, so what a later look finds came after it began. A
    // look that waited reports what came as the wait ended. Preempted in
    // between, the thread may run much later than either; the clock is read
    // before the look, never after, so that time counts as waiting. Sockets
    // still waiting for their turn keep the thread from sleeping.
    const qint64 asked = nowNs();
    int found = epoll_wait(epoll_, events, int(events_.size()), 0);
    qint64 since = 0;
    if (found > 0 || !ready_.empty() || timeoutMs == 0) {
        since = lastLookNs_;
        lastLookNs_ = asked;
    } else {
        found = epoll_wait(epoll_, events, int(events_.size()), timeoutMs);
        lastLookNs_ = since = nowNs();
    }
    int handled = 0;
    for (int i = 0; i < found; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wake_) {
            drainWake();
            ++handled;
            continue;
        }
        const auto watched = sockets_.find(fd);
        if (watched == sockets_.end()) continue;
        const quint32 what = events[i].events;
        quint8 kinds = 0;
        if (watched->read && (what & kReadReady)) kinds |= kRead;
        if (watched->write && (what & kWriteReady)) kinds |= kWrite;
        if (watched->exception && (what & kExceptionReady)) kinds |= kException;
        if (kinds == 0) continue;
        // Found again before its turn, a socket keeps its place and the
        // time it was first found by.
        if (watched->ready == 0) ready_.push_back(fd);
        if ((kinds & kRead) && !(watched->ready & kRead)) watched->readSinceNs = since;
        watched->ready |= kinds;
    }
    // Served in the order found, each once, for a spell at most: then what
    // was posted meanwhile (answers, pushes) goes out and the thread looks
    // again, and the rest keep their places for the next round.
    const qint64 until = nowNs() + kServeNs;
    while (!ready_.empty()) {
        const int fd = ready_.front();
        ready_.pop_front();
        for (const quint8 kind : {kRead, kWrite, kException}) {
            // An activation may take notifiers away, and the entry with them.
            const auto watched = sockets_.find(fd);
            if (watched == sockets_.end()) break;
            if (!(watched->ready & kind)) continue;
            watched->ready &= quint8(~kind);
            QSocketNotifier* notifier = kind == kRead    ? watched->read
                                        : kind == kWrite ? watched->write
                                                         : watched->exception;
            if (!notifier) continue;
            if (kind == kRead) gReadySinceNs = watched->readSinceNs;
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            ++handled;
        }
        if (nowNs() >= until) break;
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
    const int fd = int(notifier->socket());
    auto found = sockets_.find(fd);
    if (found == sockets_.end()) return;
    // One found ready and not served yet is passed over, not kept for the
    // notifier that may take its place.
    const std::pair<QSocketNotifier**, quint8> owners[] = {
        {&found->read, kRead}, {&found->write, kWrite}, {&found->exception, kException}};
    for (const auto& [slot, kind] : owners) {
        if (*slot != notifier) continue;
        *slot = nullptr;
        found->ready &= quint8(~kind);
    }
    watch(fd, *found);
    if (found->events == 0) sockets_.erase(found);
}

void EpollDispatcher::watch(int fd, Watched& watched) {
    const quint32 wanted = (watched.read ? quint32(EPOLLIN) : 0) |
                           (watched.write ? quint32(EPOLLOUT) : 0) |
                           (watched.exception ? quint32(EPOLLPRI) : 0);
    if (wanted == watched.events) return;
    // A socket written to switches its write notifier on, and off again once
    // the bytes are handed over, mostly within one round: a change between
    // two non-empty sets waits for the next look, which needs it first, and
    // a switch undone by then costs no system call. What the kernel reports
    // meanwhile for a notifier gone is passed over.
    if (wanted != 0 && watched.events != 0) {
        if (!watched.changed) {
            watched.changed = true;
            changed_.push_back(fd);
        }
        return;
    }
    apply(fd, watched, wanted);
}

void EpollDispatcher::apply(int fd, Watched& watched, quint32 wanted) {
    watched.changed = false;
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

void EpollDispatcher::applyChanges() {
    for (const int fd : changed_) {
        const auto found = sockets_.find(fd);
        // Gone, or taken over since by a socket registered afresh.
        if (found == sockets_.end() || !found->changed) continue;
        const quint32 wanted = (found->read ? quint32(EPOLLIN) : 0) |
                               (found->write ? quint32(EPOLLOUT) : 0) |
                               (found->exception ? quint32(EPOLLPRI) : 0);
        if (wanted == found->events)
            found->changed = false;
        else
            apply(fd, *found, wanted);
    }
    changed_.clear();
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
