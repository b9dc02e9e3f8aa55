#pragma once

#include <QHash>
#include <QString>

#include <limits>

// Keeps a user from sending the same kind of moment too often, for the
// length the kinds table gives its key (20 s for any other key). Kinds sent
// by the partner panel ("partner.heart") share their kind's length but not
// its clock.
namespace SendGate {

constexpr double kWarningInterval = 2;

// What the gate remembers: a service of the program.
struct Memory {
    QHash<QString, double> last;  // keyed by the kind as passed
    double lastWarning = -std::numeric_limits<double>::infinity();
};

double cooldown(const QString& kind);
// True, and recorded, when the kind may be sent now; false with a warning
// toast (at most one every 2 s) while it cools down.
bool allow(const QString& kind);

// Tests: forget every send and warning.
void resetForTesting();

}  // namespace SendGate
