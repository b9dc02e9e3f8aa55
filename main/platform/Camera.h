#pragma once

#include <memory>

// Whether a camera is running somewhere on this computer (part of the busy shield).
class Camera {
  public:
    virtual ~Camera() = default;
    virtual bool inUse() = 0;

    // The camera the program asks: the Linux one unless a test put another in place.
    static Camera& current();
    // Puts `camera` in place of the Linux one; none brings the Linux one back.
    static void use(std::shared_ptr<Camera> camera);
};

// Answers whatever a test sets.
class FakeCamera : public Camera {
  public:
    bool running = false;
    bool inUse() override { return running; }
};
