#pragma once

#include "platform/ActiveWindow.h"
#include "platform/Services.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class SmartInputView;

// The small floating window near the pointer that hosts the smart-input
// bar. It closes on a send, on Escape or when it loses the keyboard.
class SmartBarPanel : public QWidget {
    Q_OBJECT
  public:
    // Where the open window is kept: a service of the program.
    static Services::Maker openState();
    static constexpr double kWidth = 380;
    static constexpr double kHeight = 150;
    static constexpr int kPadding = 14;

    // Opens the bar at the pointer, or brings the open one to the front.
    static void show();
    static SmartBarPanel* current();
    // The panel's lower-left corner (global, y up) for a pointer and the
    // visible frame of its screen: 18 pt right of the pointer with its top
    // 12 pt below it, kept 8 pt inside the frame.
    static QPointF placement(QPointF mouse, const QRectF& visible);

    SmartInputView* view() const { return view_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    SmartBarPanel();
    // After a send or Escape: closes and gives the keyboard back.
    void closeAndReturn();

    SmartInputView* view_;
    bool dark_;
    std::optional<ActiveWindow::Id> previousApp_;
    // The window open now, if any.
    static QPointer<SmartBarPanel>& opened();
};
