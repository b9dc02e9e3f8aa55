/*
 * Holds the one camera check that all callers share.
 */
#include "platform/Camera.h"

#include "platform/LinuxCamera.h"

namespace {
std::shared_ptr<Camera>& installed() {
    static std::shared_ptr<Camera> camera;
    return camera;
}
}  // namespace

Camera& Camera::current() {
    // An empty pointer, at first or after use(), becomes a LinuxCamera here.
    if (!installed()) installed() = std::make_shared<LinuxCamera>();
    return *installed();
}

void Camera::use(std::shared_ptr<Camera> camera) {
    installed() = std::move(camera);
}
