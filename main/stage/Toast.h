#pragma once

#include "platform/Screens.h"
#include "stage/StageWindow.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one short caption that floats above a point for 2 s; a new toast
// replaces the old one at once.
namespace Toast {

constexpr double kSeconds = 2;

// The toast on screen, if any: a service of the program.
struct Current {
    std::shared_ptr<StageWindow> window;
    // What toasts stand beside (keepClear below).
    std::function<std::optional<QRectF>()> keepClear;
};

// `text` is already translated; `above` is a global point on `on`.
void show(const QString& text, QPointF above, const Screen& on);
// The toast's frame for a text, clamped into the screen, and moved beside
// (else below) what `keepClear` names when it would cover it.
QRectF frameFor(const QString& text, QPointF above, const Screen& on);
// A window toasts do not cover while it is open (the home window), in global
// coordinates; the shell sets it.
std::function<std::optional<QRectF>()>& keepClear();
// The toast now shown, or null.
StageWindow* current();

}  // namespace Toast
