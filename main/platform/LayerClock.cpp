#include "platform/LayerClock.h"

#include "platform/Layer.h"
#include "platform/LayerRenderer.h"
#include "platform/Services.h"

LayerClock& LayerClock::shared() {
    return Services::get<LayerClock>();
}

void LayerClock::track(std::weak_ptr<Layer> layer) {
    auto strong = layer.lock();
    if (!strong) return;
    bool known = std::any_of(layers_.begin(), layers_.end(),
                             [&](const auto& w) { return w.lock() == strong; });
    if (!known) layers_.push_back(std::move(layer));
    markDirty();
    release_.stop();
    if (!ticker_.isActive()) ticker_.start(kFrameInterval, [this] { tick(); });
}

void LayerClock::markDirty() {
    // The running tick draws it: a second frame in between would paint and
    // put the same windows again a few milliseconds apart.
    if (framePending_ || ticker_.isActive()) return;
    framePending_ = true;
    // The clock may be gone by the next turn (the services of a test end with it).
    RunLoop::wait(0, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        framePending_ = false;
        emit frame();
    });
}

void LayerClock::tick() {
    double now = time();
    std::erase_if(layers_, [&](const std::weak_ptr<Layer>& w) {
        auto layer = w.lock();
        return !layer || !layer->pruneFinished(now);
    });
    inTick_ = true;
    emit frame();
    inTick_ = false;
    if (layers_.empty()) {
        ticker_.stop();
        // A scene's next move usually follows within seconds and reuses them;
        // a program at rest keeps none.
        release_.startOnce(kReleaseFramesAfter, [] { LayerRenderer::releasePreparedFrames(); });
    }
}
