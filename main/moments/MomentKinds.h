#pragma once

#include "cloud/KindReceivers.h"
#include "cloud/KindSenders.h"
#include "platform/EventKind.h"
#include "platform/Task.h"
#include "stage/SceneDirector.h"
#include "stage/StageScene.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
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

// One of the character's scenes: its name for the developer menu and
// "--scene", the kind whose arrival plays it (none for the free play, which
// no event carries), its menu title and how it is made.
struct Scene {
    const char* name;
    std::optional<EventKind> kind;
    QString (*title)();
    std::shared_ptr<StageScene> (*make)();
};
// In the developer menu's order, the free play first.
const QList<Scene>& scenes();
// None for a name no scene has.
const Scene* scene(const QString& name);
// The scene `kind` plays; one of the character's kinds.
const Scene& scene(EventKind kind);
// Queues `scene` on `director`; a scene of the same name already waiting
// keeps its place.
void play(SceneDirector& director, const Scene& scene, double after = 0,
          std::optional<SceneDirector::Arrival> arrival = std::nullopt);
// The free play: the character caught, thrown and touched.
void freePlay(SceneDirector& director, double after);
// Every scene but the free play, in order (the demo).
QList<SceneDirector::Factory> demo();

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
