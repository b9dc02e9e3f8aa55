#pragma once

#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "platform/SoundPlayer.h"
#include "stage/StageScene.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <variant>

// Plays one scene on virtual time the way the director does (holding the only
// strong reference) and records what a user would see and hear: the stage
// windows it puts up and takes down, the sounds, and its completion. Times
// are seconds since `play`, observed on a 10 ms grid.
class SceneRun {
  public:
    struct Sound {
        double at;
        QString name;
        float volume;
    };
    struct Window {
        QPointer<StageWindow> window;
        QRectF frame;
        int level;
        bool clickable;
        double shownAt;
        double goneAt = -1;  // still up
    };

    explicit SceneRun(std::shared_ptr<StageScene> scene) : scene_(std::move(scene)) {
        SoundPlayer::setFactoryForTesting(
            [this](const QString& name) -> std::shared_ptr<SoundPlay> {
                if (!SoundPlayer::has(name)) return nullptr;
                auto play = std::make_shared<FakePlay>();
                play->sounds = &sounds;
                play->index = int(sounds.size());
                sounds.push_back({elapsed(), name, -1});
                return play;
            });
        for (StageWindow* w : StageWindow::live()) before_ << w;
        t0_ = RunLoop::uptime();
        scene_->play([this] {
            ++completions;
            if (completedAt < 0) completedAt = elapsed();
            // What is still up when the scene says it is done, other than the
            // toast, which outlives its scene by design.
            for (StageWindow* w : StageWindow::live()) {
                if (!before_.contains(w) && w != Toast::current() && w->isVisible())
                    upAtCompletion << w->frame();
            }
        });
        poll();
    }
    ~SceneRun() { SoundPlayer::setFactoryForTesting(std::nullopt); }

    template <class Scene>
    Scene& scene() const {
        return static_cast<Scene&>(*scene_);
    }
    // Lets the scene go, as the director does after its completion.
    void release() { scene_.reset(); }

    double elapsed() const { return RunLoop::uptime() - t0_; }

    // Runs the scene until `t` seconds after it started.
    void runUntil(double t) {
        while (elapsed() < t - 1e-9) {
            RunLoop::advance(std::min(0.01, t - elapsed()));
            poll();
        }
    }

    QStringList soundNames() const {
        QStringList names;
        for (const Sound& s : sounds) names << s.name;
        return names;
    }

    // The windows first seen at about `t`.
    QList<Window> shownAround(double t) const {
        QList<Window> list;
        for (const Window& w : windows)
            if (std::abs(w.shownAt - t) < 0.015) list << w;
        return list;
    }

    QList<Sound> sounds;
    QList<Window> windows;
    int completions = 0;
    double completedAt = -1;
    QList<QRectF> upAtCompletion;

  private:
    struct FakePlay : SoundPlay {
        QList<Sound>* sounds = nullptr;
        int index = 0;
        void start(float v) override { (*sounds)[index].volume = v; }
        bool finished() const override { return true; }
    };

    void poll() {
        for (StageWindow* w : StageWindow::live()) {
            if (before_.contains(w) || !w->isVisible()) continue;
            bool known = false;
            for (const Window& seen : windows) known |= seen.window == w && seen.goneAt < 0;
            if (!known) windows.push_back({w, w->frame(), w->level(), w->isClickable(), elapsed()});
        }
        for (Window& seen : windows) {
            if (seen.goneAt < 0 && (!seen.window || !seen.window->isVisible() ||
                                    !StageWindow::live().contains(seen.window.data())))
                seen.goneAt = elapsed();
        }
    }

    std::shared_ptr<StageScene> scene_;
    QList<StageWindow*> before_;
    double t0_ = 0;
};

// A layer value as seen on screen now.
template <class V>
V seen(const Layer& layer, const QString& keyPath) {
    return std::get<V>(layer.presentationValue(keyPath, LayerClock::shared().time()));
}

// A left-button press and release on a stage view at a view-local point (y up).
inline void click(StageView& view, QPointF at) {
    const QPointF qt(at.x(), view.height() - at.y());
    const QPointF global = view.mapToGlobal(qt);
    QMouseEvent press(QEvent::MouseButtonPress, qt, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, qt, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
}
