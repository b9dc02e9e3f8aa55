#pragma once

#include "stage/SceneKind.h"
#include "stage/StageScene.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Plays queued scenes one at a time: the first request waits for its own
// delay, every later one starts 0.9 s after the previous scene finished.
class SceneDirector {
  public:
    using Factory = std::function<std::shared_ptr<StageScene>()>;
    static constexpr double kGapSeconds = 0.9;

    void play(SceneKind kind, double after = 0);
    // Queues a request; one whose key is already waiting is dropped.
    void enqueue(double after, std::optional<QString> key, Factory make);
    void playAll(double after);

    bool busy() const { return busy_; }
    int waiting() const { return int(queue_.size()); }
    const std::shared_ptr<StageScene>& current() const { return current_; }
    // Expires with the director: for work that resumes later (a download) and
    // then queues a scene.
    std::weak_ptr<bool> lifetime() const { return alive_; }

    // Told the type name of every scene as it starts (the developer log); set at launch.
    static std::function<void(const QString&)>& startHook();

  private:
    struct Request {
        std::optional<QString> key;
        Factory make;
    };
    void pump(double after);
    void start(Factory make);

    std::deque<Request> queue_;
    bool busy_ = false;
    std::shared_ptr<StageScene> current_;
    // Guards delayed blocks against a director that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
