#pragma once

#include <QString>

#include <functional>

// The one-line note panel.
// Waiting for its own issue: shows nothing yet.
class QuickNotePanel {
  public:
    // `onSend` receives the typed text.
    static void show(const QString& title, const QString& placeholder, const QString& button,
                     std::function<void(const QString&)> onSend);
};
