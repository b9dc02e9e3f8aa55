#pragma once

#include <QString>

// The letter paper.
// Waiting for its own issue: shows nothing yet.
class NotePaperPanel {
  public:
    static void show();
    // Saves an image of the open paper at `path`; nothing when none is open.
    static void debugSnapshot(const QString& path);
};
