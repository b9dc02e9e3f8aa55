#pragma once

#include "platform/Layer.h"

#include <QWidget>

// A widget that shows a layer tree: its root layer spans the widget, and it
// repaints on the layer clock's frames while it is visible: after every model
// change, and on every animation tick while its own tree animates.
class LayerView : public QWidget {
    Q_OBJECT
public:
    explicit LayerView(QWidget* parent = nullptr);

    const LayerPtr& root() const { return root_; }
    // The widget's content as an image at the clock's time.
    QImage snapshot(double scale = 1.0) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();

    LayerPtr root_;
    bool animated_ = false;  // at the last tick
};
