#pragma once

#include "cloud/KindReceivers.h"
#include "cloud/KindSenders.h"
#include "platform/EventKind.h"
#include "platform/Task.h"
#include "stage/SceneDirector.h"
#include "stage/SceneKind.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class CoupleCloud;

// The moments' kinds: the character's scenes (heart, missYou, goodnight,
// peek, window, notch, knock), the journey, the clip, the voice note and the
// surprise; what each does on arrival, and how the shell sends the scenes
// and the journey.
namespace MomentKinds {

// Downloads an event's attachment (a gift's photo, a voice file) by its
// path; none when it cannot be had.
using Fetch = std::function<Task<std::optional<QByteArray>>(QString path)>;

// The kind whose arrival plays `scene`; none for a scene no event carries.
std::optional<EventKind> carrying(SceneKind scene);

}  // namespace MomentKinds

// Registers the moments' receivers; they play on `director`.
void registerMomentKinds(KindReceivers& receivers, SceneDirector& director,
                         MomentKinds::Fetch fetch);
// Registers the senders of the scenes and the journey: each is gated by its
// cool-down, flies from where the press was and is recorded in the history,
// which sends it through the shared cloud client.
void registerMomentSenders(KindSenders& senders);
// The same, told what became of each send by `cloud`, which outlives the table.
void registerMomentSenders(KindSenders& senders, CoupleCloud& cloud);
