#pragma once

#include "platform/RunLoop.h"
#include "platform/Screens.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <limits>
#include <optional>

class QWidget;

// The borderless floating window that slides out beneath the status item and
// hosts the home window. It lives for the whole program; it closes itself on
// Escape and when the program loses the focus (a click into another program).
// Frames and points are global, y up from the primary screen's bottom left.
class HomePanel : public QObject {
    Q_OBJECT
  public:
    static constexpr double kTravel = 46;      // horizontal slide, points
    static constexpr double kDuration = 0.25;  // seconds
    static constexpr double kCornerRadius = 14;
    // The home window's fixed size, for content that does not say its own.
    static constexpr QSizeF kDefaultSize{720, 620};

    explicit HomePanel(QObject* parent = nullptr);
    ~HomePanel() override;

    // Installs the content (the panel takes it) and sizes the panel to it.
    void setRoot(QWidget* view);
    QWidget* root() const { return root_; }

    // Opens the panel under `below` (the status item's frame) on `screen`,
    // the primary one when none is given.
    void show(const QRectF& below, std::optional<Screen> screen = std::nullopt);
    // Closes it with the reverse slide; nothing when hidden or already closing.
    void hide();

    bool isVisible() const;
    // Visible and not closing.
    bool isOpen() const { return isVisible() && !closing_; }
    bool isClosing() const { return closing_; }
    // When the last hide began, in run-loop uptime seconds.
    double closedAt() const { return closedAt_; }
    QPointF openOrigin() const { return openOrigin_; }
    // The window's frame now.
    QRectF frame() const;
    QWidget* window() const;
    // The window's opacity, which the slide moves.
    double alpha() const { return alpha_; }

    // Told true when the panel opens and false when it starts to close.
    std::function<void(bool)> onVisibilityChange;

    // Where the panel rests: centred under `below`, kept 8 points inside the
    // visible frame (the right edge wins), its top 6 points under `below`.
    static QPointF restingOrigin(const QRectF& below, const QRectF& visible, const QSizeF& size);

  private:
    void slide(double toX, double alpha, std::function<void()> completion);
    void place(const QPointF& origin);
    void setAlpha(double alpha);

    class Window;
    Window* window_;
    QPointer<QWidget> root_;
    QPointF openOrigin_;
    double closedAt_ = -std::numeric_limits<double>::infinity();
    bool closing_ = false;
    double alpha_ = 1;
    Timer slideTimer_;
    QMetaObject::Connection resignObserver_;
};
