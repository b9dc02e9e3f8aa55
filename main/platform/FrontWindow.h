#pragma once

#include <memory>

// The front window of another application (part of the busy shield).
class FrontWindow {
public:
    virtual ~FrontWindow() = default;
    // Whether that window is in full-screen state.
    virtual bool isFullScreen() = 0;

    // The one the program asks: the Linux one unless a test put another in place.
    static FrontWindow& current();
    // Puts `window` in place of the Linux one; none brings the Linux one back.
    static void use(std::shared_ptr<FrontWindow> window);
};

// Answers whatever a test sets.
class FakeFrontWindow : public FrontWindow {
public:
    bool fullScreen = false;
    bool isFullScreen() override { return fullScreen; }
};
