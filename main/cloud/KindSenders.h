#pragma once

#include "cloud/SendOutcome.h"
#include "platform/EventKind.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <map>

// How each kind the shell sends by name leaves this computer. The feature
// that plays a kind registers its sender once at launch, beside its
// receiver; the shell asks the table with what it knows of the press and
// keeps no send of its own.
class KindSenders {
  public:
    // What the shell knows of a press.
    struct Request {
        // Where the flight starts (global, y up).
        QPointF from{};
        // Puts the window the press came from away, once the moment goes.
        std::function<void()> close{};
        // What the user added: a knock's note, the journey's minutes.
        QString text{};
        double minutes = 0;
    };
    // What became of it.
    struct Result {
        // It went: the cool-down is spent, it flew and the history holds it.
        // Else (no pair, when the user was told to pair first; cooling down,
        // when the send gate has warned; or a kind no feature sends) nothing
        // happened.
        bool sent = false;
        // What the cloud client made of it: on its way or waiting for the
        // backend when it went, not paired when it was refused for that.
        SendOutcome outcome{};
    };
    using Sender = std::function<Result(const Request&)>;

    // A kind has one sender: a later registration replaces the earlier.
    void add(EventKind kind, Sender sender);
    // Sends `kind` through its feature's sender; not sent without one.
    Result send(EventKind kind, const Request& request) const;
    Result send(EventKind kind) const { return send(kind, Request{}); }
    // The kinds with a sender, in the table's order.
    QList<EventKind> kinds() const;

  private:
    std::map<EventKind, Sender> senders_;
};
