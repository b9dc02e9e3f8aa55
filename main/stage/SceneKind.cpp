/*
 * Maps each scene kind to its raw text, its menu title and a new scene object. The list of kinds
 * is the base for the rest: the demo list is cut from it, and parsing searches it by comparing raw
 * texts. The switches have no default case, so a compiler that checks enum switches can point out
 * a kind that was not handled.
 */
#include "stage/SceneKind.h"

#include "platform/Lang.h"
#include "stage/HeartScene.h"
#include "stage/KnockScene.h"
#include "stage/NotchScene.h"
#include "stage/PeekScene.h"
#include "stage/PlayScene.h"
#include "stage/SleepScene.h"
#include "stage/WalkScene.h"
#include "stage/WindowSitScene.h"

namespace SceneKinds {

// Written out by hand: a new kind must be added here too, or fromRaw will not find it. Play must
// stay first, because demo drops the first entry.
const QList<SceneKind>& all() {
    static const QList<SceneKind> kinds{SceneKind::play,   SceneKind::notch, SceneKind::walk,
                                        SceneKind::peek,   SceneKind::knock, SceneKind::heart,
                                        SceneKind::window, SceneKind::sleep};
    return kinds;
}

const QList<SceneKind>& demo() {
    // Copied once, on the first call, from the second entry onwards: notch to sleep, seven kinds.
    static const QList<SceneKind> kinds = all().mid(1);
    return kinds;
}

QString rawValue(SceneKind kind) {
    switch (kind) {
        case SceneKind::play:
            return "play";
        case SceneKind::notch:
            return "notch";
        case SceneKind::walk:
            return "walk";
        case SceneKind::peek:
            return "peek";
        case SceneKind::knock:
            return "knock";
        case SceneKind::heart:
            return "heart";
        case SceneKind::window:
            return "window";
        case SceneKind::sleep:
            return "sleep";
    }
    // Reached only by a value outside the enum, such as a cast number; the result is then an empty
    // string.
    return {};
}

// The comparison is exact and case-sensitive: "walk" gives the walk kind, while "Walk" or an empty
// string gives nullopt.
std::optional<SceneKind> fromRaw(const QString& raw) {
    for (SceneKind kind : all()) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

QString title(SceneKind kind) {
    switch (kind) {
        case SceneKind::play:
            return T("Oyna: tut, fırlat, dokun ✋");
        case SceneKind::notch:
            return T("Notch'tan çık");
        case SceneKind::walk:
            return T("Yürüyerek gel (özledim)");
        case SceneKind::peek:
            return T("Alttan bak ve el salla");
        case SceneKind::knock:
            return T("Cama vur");
        case SceneKind::heart:
            return T("Kalp at (tıklayıp yakala)");
        case SceneKind::window:
            return T("Pencerenin üstünde bekle");
        case SceneKind::sleep:
            return T("İyi geceler");
    }
    return {};
}

// Each call builds a new object, owned by a shared_ptr from the start because PlayScene needs that
// to refer to itself weakly.
std::shared_ptr<StageScene> make(SceneKind kind) {
    switch (kind) {
        case SceneKind::play:
            return std::make_shared<PlayScene>();
        case SceneKind::notch:
            return std::make_shared<NotchScene>();
        case SceneKind::walk:
            return std::make_shared<WalkScene>();
        case SceneKind::peek:
            return std::make_shared<PeekScene>();
        case SceneKind::knock:
            return std::make_shared<KnockScene>();
        case SceneKind::heart:
            return std::make_shared<HeartScene>();
        case SceneKind::window:
            return std::make_shared<WindowSitScene>();
        case SceneKind::sleep:
            return std::make_shared<SleepScene>();
    }
    // A value outside the enum still yields a scene, so the caller gets no null pointer from here.
    return std::make_shared<NotchScene>();
}

}  // namespace SceneKinds
