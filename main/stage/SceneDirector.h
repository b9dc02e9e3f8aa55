#pragma once

#include "stage/StageScene.h"

#include <QList>
#include <QString>
#include <deque>

#include <functional>
#include <memory>
#include <optional>

// Plays queued scenes one at a time: the first request waits for its own
// delay, every later one starts 0.9 s after the previous scene finished.
//
// The partner's moments are queued as arrivals: with when they were sent
// and what becomes of them if they come too late. A catch-up or a burst
// must not hold a moment sent now behind a minute of old scenes: an arrival
// is not played when one sent after it waits behind it, nor, once it has
// waited longer than kLateSeconds, when others of its burst do; its keeper
// runs instead (the note sealed, the gift parked). And the scene playing is
// hurried along once it has been seen for kSeenSeconds.
class SceneDirector {
  public:
    using Factory = std::function<std::shared_ptr<StageScene>()>;
    struct Arrival {
        // Keeps what the moment carries without its scene; empty for a
        // moment that carries nothing (a heart), which is then not played.
        std::function<void()> keep{};
        // How long ago it was sent.
        double age = 0;
    };
    static constexpr double kGapSeconds = 0.9;
    static constexpr double kLateSeconds = 2;
    // Arrivals sent this close together came in one burst.
    static constexpr double kBurstSeconds = 0.5;
    static constexpr double kSeenSeconds = 2;

    // Queues a request; one whose key is already waiting is dropped. One that
    // is no arrival plays whenever its turn comes.
    void enqueue(double after, std::optional<QString> key, Factory make,
                 std::optional<Arrival> arrival = std::nullopt);
    // Queues every scene of `scenes` in order, none of them an arrival.
    void playAll(const QList<Factory>& scenes, double after);

    bool busy() const { return busy_; }
    int waiting() const { return int(queue_.size()); }
    const std::shared_ptr<StageScene>& current() const { return current_; }
    // Expires with the director: for work that resumes later (a download) and
    // then queues a scene.
    std::weak_ptr<bool> lifetime() const { return alive_; }

    // Told the type name of every scene as it starts (the developer log); set at launch.
    static std::function<void(const QString&)>& startHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QString&)> start;
    };

  private:
    struct Request {
        std::optional<QString> key;
        Factory make;
        std::optional<Arrival> arrival{};
        double sentAt = 0;  // uptime, for an arrival; else when it was queued
    };
    void pump(double after);
    void start(Factory make);
    // The next request to play, after handing the late ones to their keepers.
    std::optional<Factory> takeNext();
    void hurrySoon();

    double startedAt_ = 0;  // uptime of the current scene's start
    bool hurried_ = false;

    std::deque<Request> queue_;
    bool busy_ = false;
    std::shared_ptr<StageScene> current_;
    // Guards delayed blocks against a director that is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
