#pragma once

// The window that draws a character from a photo.
// Waiting for its own issue: shows nothing yet.
class CharacterPanel {
  public:
    static void show();
};
