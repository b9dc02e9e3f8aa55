#pragma once

#include <QString>

// Keeps a user from sending the same kind of moment too often: heart 8 s,
// "onMyWay" and "surprise" 30 s, every other kind 20 s. Kinds sent by the
// partner panel ("partner.heart") share their kind's length but not its clock.
namespace SendGate {

constexpr double kWarningInterval = 2;

double cooldown(const QString& kind);
// True, and recorded, when the kind may be sent now; false with a warning
// toast (at most one every 2 s) while it cools down.
bool allow(const QString& kind);

// Tests: forget every send and warning.
void resetForTesting();

}  // namespace SendGate
