#pragma once

#include "platform/Layer.h"
#include "platform/Screens.h"
#include "stage/StageWindow.h"

#include <QPointF>

#include <memory>

// The black tab that slides out from under the notch, or from a 170-pt notch
// drawn in the middle of the menu bar on screens without one (every Linux
// screen). The play scene hangs the character from it; sends fly into it.
class NotchLip {
  public:
    static constexpr double kDrawnNotchWidth = 170;
    static constexpr double kOverhang = 7;  // how far the open lip reaches below the notch

    // A w × h rectangle with only its two bottom corners rounded (y up).
    static QPainterPath tab(double w, double h, double radius);

    // Closed and not shown.
    explicit NotchLip(const Screen& screen);
    ~NotchLip();

    // Shows the window and springs the lip out.
    void open();
    // Slides the lip back and hides the window 0.3 s later; nothing unless open.
    void close();

    bool isOpen() const { return isOpen_; }
    // The middle of the open lip's bottom edge, global.
    QPointF gripPoint() const { return gripPoint_; }
    StageWindow& window() { return *window_; }
    const LayerPtr& lip() const { return lip_; }
    QPointF hidden() const { return hidden_; }

  private:
    std::shared_ptr<StageWindow> window_;
    QPointF gripPoint_;
    LayerPtr lip_;
    QPointF hidden_;
    bool isOpen_ = false;
    // Counts closes, so that a close's delayed hide skips a lip opened again.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
