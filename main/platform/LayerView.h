#pragma once

#include "platform/Layer.h"

#include <QWidget>

class X11Presenter;

// A widget that shows a layer tree: its root layer spans the widget. On the
// layer clock's frames it repaints, while visible, only the rectangles where
// its own tree changed. It draws on a transparent window: the backing store
// clears what is repainted, so the view never clears it a second time.
// Its window may put the frames itself instead (see OverlayWindow).
class LayerView : public QWidget {
    Q_OBJECT
  public:
    explicit LayerView(QWidget* parent = nullptr);

    const LayerPtr& root() const { return root_; }
    // The widget's content as an image at the clock's time.
    QImage snapshot(double scale = 1.0) const;
    // Draws the tree at the clock's time onto a painter over the view; only
    // layers that reach `area` (view coordinates) when it is given.
    void paintContent(QPainter& painter, const QRect& area = {}) const;
    // Frames go to `presenter` (in the window's coordinates) instead of Qt's
    // painting; null: back to Qt's.
    void setPresenter(X11Presenter* presenter) { presenter_ = presenter; }

    QPaintEngine* paintEngine() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void frame();

    LayerPtr root_;
    X11Presenter* presenter_ = nullptr;
};
