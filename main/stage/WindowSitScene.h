#pragma once

#include "stage/PuppetScene.h"

#include <QPointF>

#include <memory>
#include <optional>

// The character drops onto the top edge of another application's front
// window (or, without room there, onto the bottom edge left of the middle
// of the screen), sits, stands up to wave and hops away. Create it with
// std::make_shared: its steps refer to it weakly.
class WindowSitScene : public PuppetScene, public std::enable_shared_from_this<WindowSitScene> {
  public:
    struct Seat {
        QPointF point;  // global: where the character sits
        bool onWindow = false;
    };

    WindowSitScene();
    ~WindowSitScene() override;
    void play(std::function<void()> done) override;

    // The seat on the screen under the pointer for a character `sh` tall.
    static Seat seat(double sh);
};
