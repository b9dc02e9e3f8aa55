#pragma once

#include <QMutex>
#include <QObject>

#include <functional>
#include <vector>

// Work posted to the thread this object lives on, from any thread, run there
// in the order it was posted. Work posted while earlier work still waits
// shares its event: a burst of answers and pushes for one thread wakes it
// once and costs one event, not one each.
class ThreadInbox : public QObject {
  public:
    using QObject::QObject;

    // Any thread.
    void post(std::function<void()> work);

  private:
    void drain();

    QMutex mutex_;
    std::vector<std::function<void()>> waiting_;
    bool posted_ = false;
};
