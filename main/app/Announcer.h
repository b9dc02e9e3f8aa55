#pragma once

#include "platform/Screens.h"

#include <QPointF>
#include <QString>

// Short event messages near the menu bar, as the one toast of the program.
namespace Announcer {

// Below the status item when its place is known, else near the top middle
// of the screen; global coordinates.
QPointF point(const Screen& screen);
// Shows an already translated text on the primary screen.
void show(const QString& text);

}  // namespace Announcer
