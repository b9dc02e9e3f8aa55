#pragma once

#include <QString>

#include <functional>

// The games self-test: scripts the stores for both sides and prints what they report.
class GameDebug {
  public:
    // Returns after the first half of the script; the rest, and `then`, run
    // 1.6 s later on the main thread.
    static void run(const QString& dir, std::function<void()> then);
};
