#pragma once

#include "cloud/KindReceivers.h"
#include "platform/EventKind.h"
#include "platform/Task.h"
#include "stage/SceneDirector.h"
#include "stage/SceneKind.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The moments' received kinds: the character's scenes (heart, missYou,
// goodnight, peek, window, notch, knock), the journey, the clip, the voice
// note and the surprise.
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
