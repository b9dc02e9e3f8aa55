#pragma once

#include <QList>
#include <QString>

#include <optional>

// Every kind of event the partners' computers exchange, declared once. The
// rows hold what the lower layers need to know as plain data; what a
// received kind does on this computer is registered by the feature that
// plays it (cloud/KindReceivers.h), keyed by the same enumeration. A new
// kind is a new case and a new row.
enum class EventKind {
    heart,
    missYou,
    goodnight,
    knock,
    peek,
    window,
    notch,
    surprise,
    onMyWay,
    clip,
    note,
    reply,
    liked,
    list,
    sync,
    voice,
    character,
    left
};

struct EventKindInfo {
    // How it leaves this computer.
    enum class Sent {
        history,  // an item of the sent history, forwarded as it is recorded
        own,      // by its own sender (shared list, surprise, sync, unpairing)
        none,     // only received so far
    };
    // How it is taken in on arrival.
    enum class Received {
        played,  // by the receiver its feature registers
        cloud,   // by the cloud client itself, never passed on
    };

    EventKind kind;
    QString wire;  // the "kind" column of the events table
    Sent sent;
    Received received;
    // Waits while arrivals are held (snooze, busy shield).
    bool heldBack;
    // The send gate's key, its length in seconds; none for ungated kinds.
    std::optional<QString> coolDown;
    double coolDownSeconds;
    // The raw kind of its item in the sent history; none when not recorded.
    std::optional<QString> history;
};

namespace EventKinds {

// Gate length for any key the table does not name.
constexpr double kDefaultCoolDown = 20;

const QList<EventKindInfo>& all();
const EventKindInfo& info(EventKind kind);
const EventKindInfo* find(const QString& wire);
QString wire(EventKind kind);
// The send gate key of a gated kind (the wire name for every gated kind).
QString coolDownKey(EventKind kind);
// The length for a gate key; the partner panel's "partner." prefix is ignored.
double coolDownSeconds(const QString& key);
bool heldBack(const QString& wire);

}  // namespace EventKinds
