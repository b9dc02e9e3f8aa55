#pragma once

#include <QList>
#include <QRectF>
#include <QRegion>
#include <QWidget>

// The window host of the stage: a borderless, transparent top-level window
// outside the window manager's care, so that it never takes focus, shows on
// every workspace and floats above other windows, overlays of a higher level
// above those of a lower one. Its frame
// is in global y-up coordinates. Clicks fall through it except inside its
// input region; a window made not clickable lets every click through.
// Transparency needs a compositing window manager.
class OverlayWindow : public QWidget {
    Q_OBJECT
  public:
    OverlayWindow(const QRectF& frame, int level, bool clickable);
    ~OverlayWindow() override;

    QRectF frame() const { return frame_; }
    // Moves and resizes at once; the system may place the window partly off
    // screen or over panels.
    void setFrame(const QRectF& frame);
    int level() const { return level_; }
    bool isClickable() const { return clickable_; }

    // Shows the window without activating the program and restacks the
    // overlays by level; may be called again after withdraw().
    void present();
    void withdraw();

    // Where a clickable window takes clicks, in window-local Qt coordinates
    // (top-left origin); empty: nowhere.
    void setInputRegion(const QRegion& region);
    const QRegion& inputRegion() const { return inputRegion_; }

    // The overlays on screen, bottom to top.
    static QList<OverlayWindow*> stack();

  private:
    void applyInputRegion();
    static void restack();

    QRectF frame_;
    int level_;
    bool clickable_;
    QRegion inputRegion_;
};
