#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>

class LayerView;
class X11Presenter;

// The window host of the stage: a borderless, transparent top-level window
// outside the window manager's care, so that it never takes focus, shows on
// every workspace and floats above other windows, overlays of a higher level
// above those of a lower one. Its frame
// is in global y-up coordinates. Clicks fall through it except inside its
// input region; a window made not clickable lets every click through.
// Transparency needs a compositing window manager. A window that holds
// nothing but a layer view puts its frames on X11 itself (X11Presenter),
// without Qt's backing store; any other window, or any error, paints with Qt.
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
    // Every overlay presented and not withdrawn, in the order they were last
    // presented.
    static QList<OverlayWindow*> presented();

    // Puts its own frames now (null: Qt paints them). Qt then counts the
    // window as opaque: its grab() has no alpha, the view's grab() has.
    X11Presenter* presenter() const { return presenter_.get(); }

    QPaintEngine* paintEngine() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void childEvent(QChildEvent* event) override;

  private:
    void startPresenting();
    void stopPresenting();
    void applyInputRegion();
    static void restack();

    QRectF frame_;
    int level_;
    bool clickable_;
    QRegion inputRegion_;
    std::unique_ptr<X11Presenter> presenter_;
    QPointer<LayerView> presentedView_;
};
