#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>

#include <atomic>
#include <deque>
#include <map>
#include <vector>

struct epoll_event;

class QSocketNotifier;

// An event dispatcher for the threads that hold hundreds of connections.
// Qt's own one polls every socket of its thread each time it wakes, so a
// thread with a thousand sockets spends most of its time asking the kernel
// about sockets that have nothing to say. This one keeps the sockets in an
// epoll set, so a wake-up costs what is ready, not what is open.
//
// Level-triggered like poll(): a socket whose notifier is not served reports
// again on the next round. Sockets found ready are served in the order they
// were found, each once per finding, and a round serves them for a few
// milliseconds at most: a thread with a thousand busy sockets still runs
// what was posted to it, and looks again, that often, and a chatty socket
// cannot keep others waiting.
class EpollDispatcher : public QAbstractEventDispatcher {
  public:
    explicit EpollDispatcher(QObject* parent = nullptr);
    ~EpollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;

    // Safe from any thread.
    void wakeUp() override;
    void interrupt() override;

    // On a thread run by an EpollDispatcher, while it hands out a socket
    // found ready to read: the earliest its data may have come, in
    // CLOCK_MONOTONIC nanoseconds. A busy thread finds it ready without
    // waiting, so its data may have come any time since the look before the
    // one that first found it; 0 on other threads.
    static qint64 readySinceNs();

  private:
    struct Watched {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        QSocketNotifier* exception = nullptr;
        quint32 events = 0;      // as given to epoll
        bool changed = false;    // wants other events, from the next look on
        quint8 ready = 0;        // kinds found ready and not served yet
        qint64 readSinceNs = 0;  // the read readiness's, as readySinceNs()
    };
    struct Timer {
        qint64 interval = 0;  // ms
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
        qint64 dueNs = 0;
        quint64 serial = 0;  // tells a timer from a later one with its id
        bool firing = false;
        std::multimap<qint64, int>::iterator entry;  // in due_
    };

    // Brings the epoll registration of `fd` in line with its notifiers.
    void watch(int fd, Watched& watched);
    void apply(int fd, Watched& watched, quint32 wanted);
    // Hands epoll the changes watch() held back.
    void applyChanges();
    void schedule(int timerId, Timer& timer, qint64 dueNs);
    // Waits at most `timeoutMs` (-1: without end) for sockets or a wake-up,
    // unless sockets found earlier still wait for their turn, and activates
    // the notifiers of what is ready, oldest found first, for a few
    // milliseconds at most. The events handled.
    int waitForSockets(int timeoutMs, bool includeNotifiers);
    int activateTimers();
    // Milliseconds until the next timer is due, rounded up; -1 without one.
    int nextTimerMs() const;
    void drainWake();

    int epoll_ = -1;
    int wake_ = -1;  // an eventfd
    // As of when the last look reported everything; before the first, the
    // dispatcher's making.
    qint64 lastLookNs_ = 0;
    std::atomic<bool> woken_{false};
    std::atomic<bool> interrupted_{false};
    QHash<int, Watched> sockets_;  // by descriptor
    std::vector<epoll_event> events_;
    std::vector<int> changed_;  // descriptors whose change waits for the next look  // what one
                                // look finds, room for every socket
    // Descriptors with readiness not served yet, in the order found; one
    // whose notifiers went meanwhile is passed over.
    std::deque<int> ready_;
    QHash<int, Timer> timers_;        // by id
    std::multimap<qint64, int> due_;  // due time in ns -> timer id
    quint64 nextSerial_ = 1;
};
