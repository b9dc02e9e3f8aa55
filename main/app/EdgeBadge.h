#pragma once

#include "platform/Layer.h"
#include "platform/RunLoop.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class StageWindow;

// The round button half outside the right edge of the primary screen: a pink
// disc with the logo and the number of unseen things. A click opens the home
// panel, a vertical drag moves it along the edge (the place is stored), and
// it pulses when something arrives. It hides while the home panel is open,
// while another program's window is full screen, and when switched off.
// Frames and points are global, y up from the primary screen's bottom left.
class EdgeBadge : public QObject {
    Q_OBJECT
  public:
    static constexpr double kSize = 42;                   // the disc's diameter
    static constexpr double kMargin = 12;                 // around the disc, for its shadow
    static constexpr double kSide = kSize + 2 * kMargin;  // the window: 66 x 66
    static constexpr double kDragSlop = 3;                // points a click may move

    static EdgeBadge& shared();
    EdgeBadge();

    // Called for a click that was not a drag.
    std::function<void()> onOpen = [] {};
    // The number shown.
    std::function<int()> unseen = [] { return 0; };
    // Called for a right click, with the pointer's global point.
    std::function<void(QPointF)> onMenu;
    // The usable area of the primary screen, and whether another program's
    // window is full screen (never, until told); replaceable for tests.
    std::function<QRectF()> visibleFrame;
    std::function<bool()> frontIsFullScreen;
    // Calls its argument whenever the answer of frontIsFullScreen may change.
    std::function<void(std::function<void()>)> watchFrontWindow;

    // Stored under "edgeBadge"; true when absent or not a Bool. Setting it
    // stores it and refreshes the shared badge at once.
    static bool enabled();
    static void setEnabled(bool on);
    // Stored under "edgeBadgeY": the height on the edge as a fraction of the
    // usable area (0 bottom, 1 top); 0.7 when absent or not a number.
    static double position();

    // The badge's window frame for a visible frame and a stored fraction.
    static QRectF frameOnEdge(const QRectF& visible, double position);
    // "1"…"9", then "9+".
    static QString countText(int count);

    // Builds the window and layers and follows the front window; once only.
    void start();
    bool started() const { return window_ != nullptr; }
    // Shows or hides the window by the rules; nothing before start().
    void refresh();
    void panelVisibility(bool open);

    // The pointer, in global points; the window's view feeds these.
    void pointerDown(const QPointF& global);
    void pointerDragged(const QPointF& global);
    void pointerUp(const QPointF& global);
    void hover(bool inside);
    // Whether a window-local y-up point is on the disc (grown by 2 points).
    static bool hits(const QPointF& local);

    StageWindow* window() const { return window_.get(); }
    bool isShown() const;
    QRectF frame() const;
    const LayerPtr& circle() const { return circle_; }
    const LayerPtr& logo() const { return logo_; }
    const LayerPtr& countBubble() const { return countBubble_; }
    const LayerPtr& count() const { return count_; }

  private:
    void updateCount();
    void arrived();
    void setFrame(const QRectF& frame);
    QRectF visible() const;

    std::shared_ptr<StageWindow> window_;
    LayerPtr circle_, logo_, count_, countBubble_;
    bool panelOpen_ = false;
    struct DragStart {
        double mouseY;
        double originY;
    };
    std::optional<DragStart> dragStart_;
    bool dragged_ = false;
};
