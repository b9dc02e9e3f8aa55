#include "stage/SceneDirector.h"

#include "platform/RunLoop.h"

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

void SceneDirector::start(Factory make) {
    current_ = make();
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
