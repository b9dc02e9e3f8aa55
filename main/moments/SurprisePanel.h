#pragma once

// The surprise composer.
// Waiting for its own issue: shows nothing yet.
class SurprisePanel {
  public:
    static void show();
};
