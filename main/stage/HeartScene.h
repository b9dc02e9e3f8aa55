#pragma once

#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <QPointF>

#include <memory>

class Puppet;

// The character rises at the bottom of the screen under the pointer and
// blows a heart towards the pointer; the heart waits there, beating, to be
// caught with a click. Caught, it bursts and tells the caught hook (the
// "hearts" stamps count it); not caught, it drops away. Create it with std::make_shared: its
// steps and handlers refer to it weakly.
class HeartScene : public StageScene, public std::enable_shared_from_this<HeartScene> {
  public:
    static constexpr double kThrowAt = 0.85;
    static constexpr double kFlight = 1.1;
    static constexpr double kArrival = kThrowAt + kFlight;  // 1.95
    static constexpr double kDropAfter = 4.5;               // after the arrival

    HeartScene();
    ~HeartScene() override;
    void play(std::function<void()> done) override;

    // The size of every heart of the scene: min(46k, 64).
    static double heartSize();
    // Where the heart lands, in the overlay's local coordinates, for a
    // pointer at `cursor` (global) on a screen of frame `frame` whose floor
    // lies `floor` above its bottom: 28 right of and 24 above the pointer,
    // kept 40 from the sides and the floor and 60 from the top.
    static QPointF target(QPointF cursor, const QRectF& frame, double floor);
    // Told of every heart caught; set at launch.
    static std::function<void()>& caughtHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void()> caught;
    };

    StageWindow* overlay() const { return overlay_.get(); }
    Puppet* puppet() const { return puppet_.get(); }
    StageWindow* catcher() const { return catcher_.get(); }
    bool caught() const { return caught_; }
    bool finished() const { return finished_; }

  private:
    void throwHeart();
    void arrive();
    void catchHeart();
    void drop();
    void finish();

    std::shared_ptr<StageWindow> overlay_;
    std::shared_ptr<StageWindow> catcher_;
    bool finished_ = false;
    bool caught_ = false;

    std::unique_ptr<Puppet> puppet_;
    LayerPtr flying_;
    QRectF frame_;  // the screen's frame
    double scale_ = 1;
    double floor_ = 0;
    double x_ = 0;
    QPointF target_;
    std::function<void()> done_;
};
