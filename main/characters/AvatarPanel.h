#pragma once

#include <functional>

// The character-choice window.
// Waiting for its own issue: shows nothing yet and closes at once.
class AvatarPanel {
  public:
    // `firstRun` presents it as the first-run choice; `onClose` runs when it closes.
    static void show(bool firstRun, std::function<void()> onClose = nullptr);
};
