#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <chrono>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

struct Timer::State {
    QTimer* real = nullptr;  // owned; real time only
    bool active = false;
    bool repeats = false;
    double interval = 0;
    quint64 generation = 0;  // bumped on every start/stop so stale virtual entries die
    quint64 epoch = 0;       // the virtual clock it was scheduled on
    RunLoop::Block tick;
    ~State() {
        // The owner may go away inside its own tick, while QTimer is still emitting.
        if (real) {
            real->stop();
            real->deleteLater();
        }
    }
};

namespace {

struct Entry {
    double due;
    quint64 seq;
    RunLoop::Block block;               // one-off block, or
    std::weak_ptr<Timer::State> timer;  // a timer's tick
    quint64 generation = 0;
};

struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};

struct VirtualClock {
    bool on = false;
    quint64 epoch = 0;  // bumped by every switch: timers of an old clock are gone
    double uptime = 1000.0;
    QDateTime wallAtStart;
    double uptimeAtStart = 1000.0;
    quint64 seq = 0;
    std::priority_queue<Entry, std::vector<Entry>, Later> queue;
};

VirtualClock& vc() {
    static VirtualClock clock;
    return clock;
}

int msec(double seconds) {
    return std::max(0, int(std::llround(seconds * 1000.0)));
}

// Takes the clock's blocks out before they go: what a block holds may wait
// again, or drop a wait, as it is destroyed.
void dropQueue(VirtualClock& c) {
    while (!c.queue.empty()) {
        auto gone = std::exchange(c.queue, {});
    }
}

// Real-time waits keep their blocks here rather than in Qt's timers, so that
// quitting can destroy them while the windows and services they hold can still
// go; Qt's timers and posted calls only carry the key.
class WaitHost : public QObject {
  public:
    ~WaitHost() override;

  protected:
    void timerEvent(QTimerEvent* event) override;
};

struct RealWaits {
    struct Pending {
        RunLoop::Block block;
        int timerId = 0;  // 0: a posted call (wait(0))
    };
    QPointer<WaitHost> host;
    quint64 seq = 0;
    std::map<quint64, Pending> pending;
    std::unordered_map<int, quint64> byTimer;
};

// Never destroyed: a block still here when main returns must not go after
// QApplication, where the windows it holds can no longer.
RealWaits& realWaits() {
    static auto* waits = new RealWaits;
    return *waits;
}

WaitHost& waitHost() {
    auto& w = realWaits();
    if (!w.host) {
        w.host = new WaitHost;
        if (auto* app = QCoreApplication::instance()) {
            w.host->setParent(app);
            QObject::connect(app, &QCoreApplication::aboutToQuit, w.host,
                             [] { RunLoop::dropPending(); });
        }
    }
    return *w.host;
}

void fire(quint64 key) {
    auto& w = realWaits();
    auto it = w.pending.find(key);
    if (it == w.pending.end()) return;  // dropped
    RunLoop::Block block = std::move(it->second.block);
    if (it->second.timerId) {
        w.host->killTimer(it->second.timerId);
        w.byTimer.erase(it->second.timerId);
    }
    w.pending.erase(it);
    block();
}

void WaitHost::timerEvent(QTimerEvent* event) {
    auto& w = realWaits();
    auto it = w.byTimer.find(event->timerId());
    if (it == w.byTimer.end()) {
        killTimer(event->timerId());
        return;
    }
    fire(it->second);
}

// Its timers end with it (QApplication is going): what they would have run
// stays unrun.
WaitHost::~WaitHost() {
    auto& w = realWaits();
    for (auto& [key, pending] : w.pending) pending.timerId = 0;
    w.byTimer.clear();
}

void waitReal(double seconds, RunLoop::Block block) {
    auto& host = waitHost();
    auto& w = realWaits();
    const quint64 key = ++w.seq;
    const int delay = msec(seconds);
    RealWaits::Pending pending{std::move(block)};
    if (delay == 0) {
        // Posted like Qt's own zero-delay single shot: after what is already queued.
        QMetaObject::invokeMethod(
            &host, [key] { fire(key); }, Qt::QueuedConnection);
    } else {
        pending.timerId = host.startTimer(delay, Qt::PreciseTimer);
        if (pending.timerId) w.byTimer.emplace(pending.timerId, key);
    }
    w.pending.emplace(key, std::move(pending));
}

void dropRealWaits() {
    auto& w = realWaits();
    while (!w.pending.empty()) {
        for (auto& [key, pending] : w.pending) {
            if (pending.timerId && w.host) w.host->killTimer(pending.timerId);
        }
        w.byTimer.clear();
        auto gone = std::exchange(w.pending, {});
    }
}

void schedule(double delay, RunLoop::Block block, std::weak_ptr<Timer::State> timer = {},
              quint64 generation = 0) {
    auto& c = vc();
    c.queue.push(Entry{c.uptime + std::max(0.0, delay), ++c.seq, std::move(block), std::move(timer),
                       generation});
}

// Runs entries due at or before `until`, moving the clock to each due time.
void runUntil(double until) {
    auto& c = vc();
    while (!c.queue.empty() && c.queue.top().due <= until) {
        Entry e = c.queue.top();
        c.queue.pop();
        c.uptime = std::max(c.uptime, e.due);
        if (e.block) {
            e.block();
            continue;
        }
        auto state = e.timer.lock();
        if (!state || !state->active || state->generation != e.generation) continue;
        if (state->repeats) {
            schedule(state->interval, {}, state, state->generation);
        } else {
            state->active = false;
        }
        auto tick = state->tick;  // the tick may restart or destroy the timer
        tick();
    }
}

}  // namespace

namespace RunLoop {

QDateTime now() {
    auto& c = vc();
    if (c.on)
        return c.wallAtStart.addMSecs(qint64(std::llround((c.uptime - c.uptimeAtStart) * 1000)));
    return QDateTime::currentDateTimeUtc();
}

double uptime() {
    if (vc().on) return vc().uptime;
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void wait(double seconds, Block block) {
    if (vc().on) {
        schedule(seconds, std::move(block));
        return;
    }
    waitReal(seconds, std::move(block));
}

void dropPending() {
    dropQueue(vc());
    dropRealWaits();
}

void useVirtualTime(const QDateTime& start) {
    auto& c = vc();
    dropQueue(c);
    const quint64 epoch = c.epoch + 1;
    c = VirtualClock{};
    c.epoch = epoch;
    c.on = true;
    c.wallAtStart = start.toUTC();
}

void useRealTime() {
    dropQueue(vc());
    const quint64 epoch = vc().epoch + 1;
    vc() = VirtualClock{};
    vc().epoch = epoch;
}

bool isVirtual() {
    return vc().on;
}

void advance(double seconds) {
    auto& c = vc();
    double target = c.uptime + std::max(0.0, seconds);
    runUntil(target);
    c.uptime = target;
}

void runPending() {
    runUntil(vc().uptime);
}

int pendingCount() {
    auto copy = vc().queue;
    int n = 0;
    for (; !copy.empty(); copy.pop()) {
        const Entry& e = copy.top();
        if (e.block) {
            ++n;
        } else if (auto s = e.timer.lock(); s && s->active && s->generation == e.generation) {
            ++n;
        }
    }
    return n;
}

}  // namespace RunLoop

Timer::~Timer() {
    stop();
}

namespace {
void startTimer(std::shared_ptr<Timer::State>& state, double interval, bool repeats,
                RunLoop::Block tick) {
    if (!state) state = std::make_shared<Timer::State>();
    auto& s = *state;
    s.generation++;
    s.active = true;
    s.repeats = repeats;
    s.interval = std::max(0.0, interval);
    s.tick = std::move(tick);
    s.epoch = vc().epoch;
    if (RunLoop::isVirtual()) {
        if (s.real) s.real->stop();
        schedule(s.interval, {}, state, s.generation);
        return;
    }
    if (!s.real) {
        s.real = new QTimer;
        s.real->setTimerType(Qt::PreciseTimer);
        Timer::State* raw = &s;
        QObject::connect(s.real, &QTimer::timeout, [raw] {
            if (!raw->repeats) raw->active = false;
            auto tick = raw->tick;
            tick();
        });
    }
    s.real->setSingleShot(!repeats);
    s.real->start(msec(s.interval));
}
}  // namespace

void Timer::start(double interval, RunLoop::Block tick) {
    startTimer(state_, interval, true, std::move(tick));
}

void Timer::startOnce(double delay, RunLoop::Block fire) {
    startTimer(state_, delay, false, std::move(fire));
}

void Timer::stop() {
    if (!state_) return;
    state_->active = false;
    state_->generation++;
    if (state_->real) state_->real->stop();
}

bool Timer::isActive() const {
    if (!state_ || !state_->active) return false;
    // A virtual schedule ends with its clock.
    return state_->real && state_->real->isActive() ? true : state_->epoch == vc().epoch;
}
