#pragma once

#include "notes/Reminder.h"
#include "platform/Screens.h"

#include <memory>

class StageWindow;

// Replays a pinned card: a fresh copy springs from its pin to the reading
// point, writes itself again, and goes back, while the pinned card waits
// unseen.
namespace NoteReplay {

void run(const Reminder& reminder, const std::shared_ptr<StageWindow>& pinnedAt, const Screen& on);

}  // namespace NoteReplay
