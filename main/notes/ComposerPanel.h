#pragma once

// The note composer, in typing or drawing mode.
// Waiting for its own issue: shows nothing yet.
class ComposerPanel {
  public:
    static void show(bool drawing);
};
