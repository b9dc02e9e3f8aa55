#pragma once

#include "cloud/KindReceivers.h"
#include "cloud/SendOutcome.h"
#include "platform/EventKind.h"
#include "platform/Task.h"
#include "stage/SceneDirector.h"
#include "stage/StageScene.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CoupleCloud;

// The moments' kinds: the character's scenes (heart, missYou, goodnight,
// peek, window, notch, knock), the journey, the clip, the voice note and the
// surprise; what each does on arrival, and how the scenes and the journey
// are sent from the home panel.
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

// What the window a send is pressed in knows of the press.
struct SendRequest {
    // Where the flight starts (global, y up).
    QPointF from{};
    // Puts the window the press came from away, once the moment goes.
    std::function<void()> close{};
    // What the user added: a knock's note, the journey's minutes.
    QString text{};
    double minutes = 0;
};
// What became of a send.
struct SendResult {
    // It went: the cool-down is spent, it flew and the history holds it.
    // Else (no pair, when the user was told to pair first; cooling down,
    // when the send gate has warned; or a kind not sent this way) nothing
    // happened.
    bool sent = false;
    // What the cloud client made of it: on its way or waiting for the
    // backend when it went, not paired when it was refused for that.
    SendOutcome outcome{};
};
// The kinds sent by name: the character's scenes and the journey, in the
// kinds table's order.
QList<EventKind> sentKinds();
// Sends one of them: gated by its cool-down, flown from where the press was
// and recorded in the history, which sends it through `cloud`.
SendResult send(CoupleCloud& cloud, EventKind kind, const SendRequest& request);
// The same through the shared cloud client.
SendResult send(EventKind kind, const SendRequest& request = {});

}  // namespace MomentKinds

// Registers the moments' receivers; they play on `director`.
void registerMomentKinds(KindReceivers& receivers, SceneDirector& director,
                         MomentKinds::Fetch fetch);
