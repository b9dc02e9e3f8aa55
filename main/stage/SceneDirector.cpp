#include "stage/SceneDirector.h"

#include "platform/RunLoop.h"

#include <cxxabi.h>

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

void SceneDirector::play(SceneKind kind, double after) {
    enqueue(after, SceneKinds::rawValue(kind), [kind] { return SceneKinds::make(kind); });
}

void SceneDirector::enqueue(double after, std::optional<QString> key, Factory make) {
    if (key) {
        for (const Request& r : queue_) {
            if (r.key == key) return;
        }
    }
    queue_.push_back({std::move(key), std::move(make)});
    pump(after);
}

void SceneDirector::playAll(double after) {
    for (SceneKind kind : SceneKinds::demo()) {
        queue_.push_back({std::nullopt, [kind] { return SceneKinds::make(kind); }});
    }
    pump(after);
}

void SceneDirector::pump(double after) {
    if (busy_ || queue_.empty()) return;
    busy_ = true;
    Factory make = std::move(queue_.front().make);
    queue_.pop_front();
    std::weak_ptr<bool> alive = alive_;
    wait(after, [this, alive, make = std::move(make)] {
        if (alive.lock()) start(make);
    });
}

std::function<void(const QString&)>& SceneDirector::startHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void SceneDirector::start(Factory make) {
    current_ = make();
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
        Factory next = std::move(queue_.front().make);
        queue_.pop_front();
        wait(kGapSeconds, [this, alive, next = std::move(next)] {
            if (alive.lock()) start(next);
        });
    });
}
