#pragma once

#include <QtGlobal>

// Hushes, while it exists, the offscreen platform's complaint that it cannot
// fade or raise windows, which it repeats on every frame; other messages
// pass on to the handler that was there before.
class QuietOffscreen {
  public:
    QuietOffscreen() { previous() = qInstallMessageHandler(filter); }
    ~QuietOffscreen() { qInstallMessageHandler(previous()); }
    QuietOffscreen(const QuietOffscreen&) = delete;
    QuietOffscreen& operator=(const QuietOffscreen&) = delete;

  private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith("This plugin does not support")) return;
        if (previous()) previous()(type, context, message);
    }
};
