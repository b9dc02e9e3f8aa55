#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <limits>

// Keeps a user from sending the same kind of moment too often, for the
// length the kinds table gives its key (20 s for any other key). Kinds sent
// by the partner panel ("partner.heart") share their kind's length but not
// its clock.
//
// The user's own sends are judged on the wall clock and remembered in the
// settings, so quitting and reopening does not start the cool-down over: the
// partner's arrival gate judges by the server's stamps and would take such a
// send for a flood. The partner panel's kinds are a developer tool that only
// plays on this computer, so they stay in memory.
namespace SendGate {

constexpr double kWarningInterval = 2;

// What the gate remembers during a run: a service of the program.
struct Memory {
    QHash<QString, QDateTime> last;  // wall-clock time, keyed by the kind as passed
    double lastWarning = -std::numeric_limits<double>::infinity();  // uptime
};

double cooldown(const QString& kind);
// True, and recorded, when the kind may be sent now; false with a warning
// toast (at most one every 2 s) while it cools down. A last send stamped after
// now (the clock was set back) holds the kind for one cool-down at most.
bool allow(const QString& kind);

// The settings key that keeps the last send of one of the user's own kinds.
QString storedKey(const QString& kind);

// Tests: forget every send and warning, stored ones included.
void resetForTesting();

}  // namespace SendGate
