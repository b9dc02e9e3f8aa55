#pragma once

#include "platform/RunLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

// Mouse and keyboard input sent straight to a widget, as a user's would
// arrive; no window needs to be on screen.

// A left-button press, a drag with the button held, or a release at `at`.
inline void mouse(QWidget* widget, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at the first point, drags through the rest `step` virtual seconds
// apart, releases at the last.
inline void draw(QWidget* widget, const QList<QPointF>& points, double step = 0.1) {
    mouse(widget, QEvent::MouseButtonPress, points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        RunLoop::advance(step);
        mouse(widget, QEvent::MouseMove, points[i]);
    }
    mouse(widget, QEvent::MouseButtonRelease, points.last());
}

inline void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(widget, &press);
}
