#pragma once

#include "platform/Services.h"

#include <QWidget>

class QPainter;

// The shared panel background: the palette's background colour and, when
// the photograph is there, the processed photograph stretched to fill and
// the veil over it. Prepared once per size and theme and then only copied,
// so a repaint (a blinking caret) costs a blit.
class PanelBackground : public QWidget {
    Q_OBJECT
  public:
    explicit PanelBackground(bool dark, QWidget* parent = nullptr);

    bool dark() const { return dark_; }
    void setDark(bool dark);

    static void paint(QPainter& painter, const QRectF& rect, bool dark);
    // Prepares the background for a window of `size` points at `scale` device
    // pixels per point ahead of its first paint.
    static void prepare(const QSize& size, double scale, bool dark);
    // The pictures prepared for the sizes in use: a service of the program.
    static Services::Maker prepared();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool dark_;
};
