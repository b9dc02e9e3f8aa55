#pragma once

// The "on my way" panel: minutes and an optional note.
// Waiting for its own issue: shows nothing yet.
class OnMyWayPanel {
  public:
    static void show();
};
