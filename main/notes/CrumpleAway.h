#pragma once

#include "notes/Reminder.h"
#include "platform/Screens.h"

#include <QRectF>

// A finished note's exit: the card is crushed into a paper ball that the
// character walks in to catch and carries off the right edge, with the toast
// "Tamamlandı ✓". Plays on its own overlay for 2.1 s.
namespace CrumpleAway {

constexpr double kSeconds = 2.1;

// `from` is a global frame centred on the card; `scale` is the card's scale
// there (a pinned card 0.48, the reading card 1).
void run(const Reminder& reminder, const QRectF& from, double scale, const Screen& on);

}  // namespace CrumpleAway
