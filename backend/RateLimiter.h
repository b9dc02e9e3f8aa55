#pragma once

#include <QHash>
#include <QList>
#include <QString>

class Clock;

// Counts events per key (a user, an address) over the last minute. Keys
// that fell silent are forgotten as time moves on, so the table never holds
// more than a minute's worth of callers.
class RateLimiter {
  public:
    RateLimiter(const Clock& clock, int perMinute);

    // Whether `key` used up its events of the last minute.
    bool exhausted(const QString& key);
    void note(const QString& key);

  private:
    void forgetSilentKeys(qint64 now);

    const Clock& clock_;
    int perMinute_;
    QHash<QString, QList<qint64>> times_;  // key -> monotonic ms of its events
    qint64 lastSweep_ = 0;
};
