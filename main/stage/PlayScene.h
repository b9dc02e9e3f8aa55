#pragma once

#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "stage/Pose.h"
#include "stage/StageScene.h"
#include "stage/StageWindow.h"

#include <QPointF>

#include <memory>
#include <optional>

class NotchLip;
class Puppet;

// The one interactive scene: the character comes down from the notch lip,
// hangs and swings, drops, bounces off the screen's edges and lands on the
// bottom edge; then it can be tapped, grabbed, swung and thrown until it is
// left alone for 12 s or 90 s have passed, and jumps off the screen. A small
// rigid-body simulation on a 1/60 s step moves its own square window with
// the character's centre; while the character rests on the floor the
// simulation sleeps until a touch or its next deadline. Create it with
// std::make_shared: its timer and handlers refer to it weakly.
class PlayScene : public StageScene, public std::enable_shared_from_this<PlayScene> {
  public:
    enum class Mode { hanging, dragging, flying, idle, leaving };

    static constexpr double kStep = 1.0 / 60.0;
    static constexpr double kTotalLimit = 90;
    static constexpr double kLetGoAt = 2.1;
    static constexpr double kTapDistance = 4;
    static constexpr double kTapSeconds = 0.35;
    static constexpr double kBounceSpeed = 450;   // floor contacts faster than this bounce
    static constexpr double kHardLanding = 1300;  // a fall this hard ends sitting

    const double gravity = 2600;      // pt/s², while flying
    const double idleTimeout = 12;    // s without a touch before it leaves
    const double escapeSpeed = 2800;  // pt/s: a faster throw leaves the screen

    PlayScene();
    ~PlayScene() override;
    void play(std::function<void()> done) override;

    // What the simulation is doing; read by tests.
    Mode mode() const { return mode_; }
    QPointF position() const { return pos_; }
    QPointF velocity() const { return vel_; }
    double angle() const { return angle_; }
    double spin() const { return spin_; }
    double maxImpact() const { return maxImpact_; }
    bool escaping() const { return escaping_; }
    int taps() const { return taps_; }
    double box() const { return box_; }
    QPointF hand() const { return hand_; }
    Pose pose() const;
    StageWindow* window() const { return window_.get(); }
    NotchLip* lip() const { return lip_.get(); }
    Puppet* puppet() const { return puppet_.get(); }
    // False while the simulation sleeps: no step is scheduled before a touch
    // or the next thing it has to do.
    bool isStepping() const { return timer_.isActive(); }

    // Tests: the character in flight at `pos` with `vel` and `spin`, as
    // right after a throw that is not an escape.
    void flyForTesting(QPointF pos, QPointF vel, double spin);

  private:
    void step();
    // Steps again from the first step time after `time`, on the grid of the first step.
    void resumeAfter(double time);
    void wake();
    void restIfStill();
    void letGo();
    void mouseDown(QPointF p);
    void mouseDragged(QPointF p);
    void mouseUp(QPointF p);
    void startDrag();
    void tap();
    void land();
    void leave();
    void end();
    void setPose(Pose pose);
    // The character stands on the floor in its current pose.
    void standOnFloor();

    std::optional<Screen> screen_;
    std::shared_ptr<StageWindow> window_;
    std::unique_ptr<Puppet> puppet_;
    std::unique_ptr<NotchLip> lip_;
    Timer timer_;
    Timer alarm_;  // ends a sleep
    double stepOrigin_ = 0;
    std::function<void()> done_;
    Mode mode_ = Mode::hanging;
    double box_ = 0;
    QPointF pos_;
    QPointF vel_;
    double angle_ = 0;
    double spin_ = 0;
    bool escaping_ = false;
    double maxImpact_ = 0;
    std::optional<double> backToIdleAt_;
    std::optional<Pose> pendingLandPose_;
    double lastTouch_;
    double startedAt_;
    QPointF hand_;
    QPointF handTarget_;
    QPointF handVel_;
    std::optional<QPointF> downPoint_;
    double downTime_;
    int taps_ = 0;
    bool hintShown_ = false;
    double hangLength_ = 0;  // from the centre to the hand: 0.46 of the height
};
