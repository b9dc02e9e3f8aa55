#pragma once

#include "platform/Layer.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

class Puppet;
class QMimeData;
class StageWindow;

// One appearance of the character that takes a dragged item: a dashed drop
// zone at the right screen edge or around a shaken pointer; a drop there
// makes the character hold a picture of it over its head and walk off the
// right edge. Nothing is sent: it plays on this computer only. Also hosts
// the small pictures that fly away whenever something is sent.
// Create it with std::make_shared: its steps and handlers refer to it weakly.
class HandoffSession : public std::enable_shared_from_this<HandoffSession> {
  public:
    enum class Origin { edge, shake };

    static constexpr double kWaitSeconds = 10;
    static constexpr double kWalkSpeed = 520;  // points per second, times Sprites::k()

    // A white rounded tile with a red symbol, 2 × size pixels per side; the
    // bare tile for an unknown symbol; null when no pixel can be made.
    static QImage card(const QString& symbol, double size);
    // The photo, cropped to a square window of a white instant-photo frame,
    // 2 × size pixels per side; null for a photo without pixels.
    static QImage polaroid(const QImage& photo, double size);
    // The picture for what a drag carries: an image file as a polaroid,
    // another file as its icon, a link as a paper plane, an image as a
    // polaroid, text as an envelope; null for anything else.
    static QImage itemImage(const QMimeData& data, double size);

    // `point` is the pointer's global location.
    HandoffSession(Origin origin, QPointF point, const Screen& screen);
    ~HandoffSession();

    void appear();
    // Takes the zone and the character away unless something was received.
    void cancel();
    // Hovers, then receives; answers whether the drop was accepted.
    bool debugDrop(const QMimeData& data);

    std::function<void()> onFinish;
    bool received() const { return received_; }
    bool finished() const { return finished_; }
    Origin origin() const { return origin_; }
    StageWindow* window() const { return window_.get(); }
    Puppet* puppet() const { return puppet_.get(); }
    const LayerPtr& zone() const { return zone_; }
    const LayerPtr& item() const { return item_; }

  private:
    void hover(bool on);
    bool receive(const QMimeData& data);
    void run();
    void tick();
    void finish();
    void placeItem();

    Origin origin_;
    Screen screen_;
    std::shared_ptr<StageWindow> window_;
    std::unique_ptr<Puppet> puppet_;
    LayerPtr zone_;
    QPointF restPosition_;
    LayerPtr item_;
    Timer runTimer_;
    bool stepToggle_ = false;
    double lastStep_ = 0;
    double lastTick_ = 0;
    bool received_ = false;
    bool finished_ = false;
};
