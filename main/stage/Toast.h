#pragma once

#include "platform/Screens.h"
#include "stage/StageWindow.h"

#include <QPointF>
#include <QString>

#include <memory>

// The one short caption that floats above a point for 2 s; a new toast
// replaces the old one at once.
namespace Toast {

constexpr double kSeconds = 2;

// The toast on screen, if any: a service of the program.
struct Current {
    std::shared_ptr<StageWindow> window;
};

// `text` is already translated; `above` is a global point on `on`.
void show(const QString& text, QPointF above, const Screen& on);
// `text` above the status item when its place is known, else low in the
// middle of the primary screen.
void showNearMenuBar(const QString& text);
// The toast's frame for a text, clamped into the screen.
QRectF frameFor(const QString& text, QPointF above, const Screen& on);
// The toast now shown, or null.
StageWindow* current();

}  // namespace Toast
