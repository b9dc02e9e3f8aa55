#pragma once

#include "platform/Layer.h"
#include "platform/OverlayWindow.h"
#include "stage/StageView.h"

#include <QList>

#include <functional>
#include <memory>

// Window levels of the stage, lowest first.
namespace WindowLevel {
constexpr int floating = 3;       // the window-sit scene
constexpr int status = 25;        // scenes below the menu bar
constexpr int aboveMenuBar = 26;  // toasts, sprinkles, notch and play scenes
constexpr int notchLip = 27;
}  // namespace WindowLevel

// A transparent overlay window above all other windows, on every workspace,
// never focused. A window that is not clickable passes every click to the
// windows below; a clickable one takes clicks only where its view's hit area
// says so. Its root layer spans the window, y up, clipped to the window.
class StageWindow : public OverlayWindow {
    Q_OBJECT
  public:
    StageWindow(const QRectF& frame, int level, bool clickable);
    ~StageWindow() override;

    // Owners hold windows through this: the last reference hides the window
    // and deletes it on a later turn, which is safe inside its own callbacks.
    static std::shared_ptr<StageWindow> make(const QRectF& frame, int level, bool clickable);

    const LayerPtr& root() const { return view_->root(); }
    StageView& stageView() { return *view_; }

    // Nothing sets it: stage windows never take keyboard focus.
    bool allowsKey = false;

    void setFrame(const QRectF& frame);

    // Shows the window without activating the program, adds it to `live` and
    // schedules the developer snapshots (nothing without a snapshot folder).
    void show();
    // Removes it from `live` and hides it; it may be shown again.
    void dismiss();

    // The stage windows now shown, in the order they were shown.
    static QList<StageWindow*> live();
    // Told of every window shown (the developer snapshots); set at launch.
    static std::function<void(StageWindow*)>& shownHook();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(StageWindow*)> shown;
    };

  private:
    void updateInputRegion();

    StageView* view_;
};
