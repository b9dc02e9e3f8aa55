#pragma once

#include <functional>
#include <memory>
#include <vector>

// The front window of another application (part of the busy shield).
class FrontWindow {
  public:
    virtual ~FrontWindow() = default;
    // Whether that window is in full-screen state.
    virtual bool isFullScreen() = 0;
    // Calls `changed` whenever isFullScreen() changes from now on, so that
    // nobody polls. False when this window cannot tell (no display).
    virtual bool watch(std::function<void()> changed) = 0;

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
    bool watch(std::function<void()> changed) override {
        watchers.push_back(std::move(changed));
        return true;
    }
    // Sets the answer and tells the watchers.
    void setFullScreen(bool on) {
        fullScreen = on;
        for (const auto& w : watchers) w();
    }
    std::vector<std::function<void()>> watchers;
};
