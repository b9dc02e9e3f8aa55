#include "stage/SceneDirector.h"

#include "platform/RunLoop.h"
#include "platform/Services.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace {

// The scene's class name without namespaces: "NotchScene".
QString typeName(const StageScene& scene) {
    const char* mangled = typeid(scene).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    // Keep template arguments whole while dropping the enclosing scopes.
    int depth = 0, cut = 0;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            cut = i + 2;
    }
    return name.mid(cut);
}

}  // namespace

void SceneDirector::enqueue(double after, std::optional<QString> key, Factory make,
                            std::optional<Arrival> arrival) {
    if (key) {
        for (const Request& r : queue_) {
            if (r.key == key) return;
        }
    }
    const bool isArrival = arrival.has_value();
    // Only differences count: a clock set apart from the server's moves every arrival alike.
    const double sentAt = RunLoop::uptime() - (arrival ? arrival->age : 0.0);
    queue_.push_back({std::move(key), std::move(make), std::move(arrival), sentAt});
    if (isArrival) hurrySoon();
    pump(after);
}

void SceneDirector::playAll(const QList<Factory>& scenes, double after) {
    for (const Factory& make : scenes) queue_.push_back({std::nullopt, make});
    pump(after);
}

std::optional<SceneDirector::Factory> SceneDirector::takeNext() {
    const double now = RunLoop::uptime();
    while (!queue_.empty()) {
        Request r = std::move(queue_.front());
        queue_.pop_front();
        // Late: behind it waits a moment sent after it (not in the same
        // burst), or one of its own burst once it has waited long enough.
        const bool late =
            r.arrival && std::any_of(queue_.begin(), queue_.end(), [&](const Request& q) {
                return q.arrival &&
                       (q.sentAt - r.sentAt > kBurstSeconds || now - r.sentAt > kLateSeconds);
            });
        if (!late) return std::move(r.make);
        if (r.arrival->keep) r.arrival->keep();
    }
    return std::nullopt;
}

void SceneDirector::pump(double after) {
    // A keeper may queue something itself; the loop takes that in too.
    while (!busy_ && !queue_.empty()) {
        busy_ = true;
        std::optional<Factory> make = takeNext();
        if (!make) {
            busy_ = false;
            continue;
        }
        std::weak_ptr<bool> alive = alive_;
        wait(after, [this, alive, make = std::move(*make)] {
            if (alive.lock()) start(make);
        });
    }
}

void SceneDirector::hurrySoon() {
    if (!current_ || hurried_) return;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<StageScene> scene = current_;
    wait(std::max(0.0, startedAt_ + kSeenSeconds - RunLoop::uptime()), [this, alive, scene] {
        if (!alive.lock() || hurried_ || !current_ || current_ != scene.lock()) return;
        hurried_ = true;
        current_->hurry();
    });
}

std::function<void(const QString&)>& SceneDirector::startHook() {
    return Services::get<Hooks>().start;
}

void SceneDirector::start(Factory make) {
    current_ = make();
    startedAt_ = RunLoop::uptime();
    hurried_ = false;
    if (startHook()) startHook()(typeName(*current_));
    auto finished = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = alive_;
    current_->play([this, alive, finished] {
        if (!alive.lock() || *finished) return;  // a scene finishes once
        *finished = true;
        // Release the scene on a later turn: this callback may belong to it.
        wait(0, [scene = std::move(current_)] {});
        busy_ = false;
        if (queue_.empty()) return;
        busy_ = true;
        std::optional<Factory> next = takeNext();
        busy_ = false;
        if (!next) {
            pump(0);  // what a keeper queued meanwhile
            return;
        }
        busy_ = true;
        wait(kGapSeconds, [this, alive, next = std::move(*next)] {
            if (alive.lock()) start(next);
        });
    });
    if (std::any_of(queue_.begin(), queue_.end(),
                    [](const Request& q) { return q.arrival.has_value(); })) {
        hurrySoon();
    }
}
