#pragma once

#include "platform/RunLoop.h"

#include <memory>
#include <utility>

// One step of a scene's timeline, scheduled when the scene starts: runs
// `step(scene)` `seconds` from now while the scene still exists. Scenes refer
// to themselves weakly; the director's reference keeps them alive until they
// finish, so a step of a released scene simply does nothing.
template <class Scene, class Step>
void sceneStep(const std::weak_ptr<Scene>& scene, double seconds, Step step) {
    wait(seconds, [scene, step = std::move(step)] {
        if (auto s = scene.lock()) step(*s);
    });
}
