/*
 * Holds a scene's window, puppet and completion callback; ending takes the window down first and
 * reports completion after that.
 */
#include "stage/PuppetScene.h"

#include "stage/Puppet.h"

#include <utility>

PuppetScene::PuppetScene() = default;
PuppetScene::~PuppetScene() = default;

void PuppetScene::begin(std::function<void()> done) {
    done_ = std::move(done);
}

StageWindow& PuppetScene::makeWindow(const QRectF& frame, int level, bool clickable) {
    win_ = StageWindow::make(frame, level, clickable);
    return *win_;
}

Puppet& PuppetScene::makePuppet(Pose pose, QPointF anchor, double backingScale) {
    puppet_ = std::make_unique<Puppet>(pose, anchor, backingScale);
    return *puppet_;
}

void PuppetScene::end() {
    dismiss();
    complete();
}

void PuppetScene::dismiss() {
    if (win_) win_->dismiss();
    win_.reset();
}

void PuppetScene::complete() {
    // Emptying done_ before the call makes a repeated or nested call do nothing, and the local
    // copy outlives a scene released meanwhile.
    if (auto done = std::exchange(done_, nullptr)) done();
}
