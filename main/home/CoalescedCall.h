#pragma once

#include <QObject>

#include <functional>

// A call asked for any number of times while one event is handled runs once,
// after that event has finished: a view rebuilds once for a burst of model
// changes, and never inside the click that changed the model (that button
// may go). Nothing runs once the owner is gone.
class CoalescedCall {
  public:
    CoalescedCall(QObject* owner, std::function<void()> call);
    void request();

  private:
    QObject* owner_;
    std::function<void()> call_;
    bool pending_ = false;
};
