#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

// The server's time. Everything that expires, times out or is rate-limited
// reads it here, so a server started with --test-clock can be moved forward
// by its tests instead of being waited for.
class Clock {
  public:
    Clock() { started_.start(); }

    QDateTime now() const { return QDateTime::currentDateTimeUtc().addMSecs(offsetMs_); }
    // Monotonic milliseconds, for intervals.
    qint64 elapsedMs() const { return started_.elapsed() + offsetMs_; }
    QString timestamp() const;

    void advance(qint64 seconds) { offsetMs_ += seconds * 1000; }

  private:
    QElapsedTimer started_;
    qint64 offsetMs_ = 0;
};
