#pragma once

#include "platform/Layer.h"
#include "platform/RunLoop.h"
#include "stage/Shelf.h"

#include <QDateTime>
#include <QSizeF>

#include <memory>
#include <optional>

class StageWindow;

// The partner's trip home at the shelf's left end: a walker moves along a
// dashed track towards a house while the status line counts the minutes
// down; at the arrival it cheers, and four seconds later the bar goes. A
// click on the card closes it at once. One bar at a time.
class JourneyBar {
  public:
    static constexpr double width = Shelf::kJourneyWidth;
    static constexpr QSizeF size{270, 80};
    static constexpr double trackStart = 20;
    static constexpr double kTrackLength = 200;
    static constexpr double kTickSeconds = 0.5;
    static constexpr double kLingerSeconds = 4;

    static JourneyBar& shared();
    JourneyBar();
    ~JourneyBar();

    bool isActive() const { return window_ != nullptr; }

    // A new bar counting down to `eta` over a trip that began at `began`
    // (now when none is given); a bar already shown goes first.
    void start(const QDateTime& eta, std::optional<QDateTime> began = std::nullopt);
    // Removes the bar, if one is shown.
    void stop();

    // What the bar shows, for tests.
    StageWindow* window() const { return window_.get(); }
    const LayerPtr& walker() const { return walker_; }
    const LayerPtr& label() const { return label_; }
    bool ticking() const { return timer_.isActive(); }
    // The trip shown: when it began and when it ends.
    const QDateTime& began() const { return start_; }
    const QDateTime& eta() const { return eta_; }

    // The status line for `eta` at `now`, over a trip that began at `start`.
    static QString status(const QDateTime& start, const QDateTime& eta, const QDateTime& now);
    // Minutes left, rounded up, never below 0 and inside the integer range.
    static int minutesLeft(double remainingSeconds);

  private:
    void update();
    void arrived();

    std::shared_ptr<StageWindow> window_;
    Timer timer_;
    QDateTime start_;
    QDateTime eta_;
    LayerPtr walker_;
    LayerPtr label_;
    // Counts bars, so that a late click or close reaches only its own bar.
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
