#pragma once

#include "platform/Screens.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// The two tip bubbles of the first normal launch: one under the heart in the
// tray that says what a click does, and 5.5 s later one under the top panel
// that says what happens when something arrives.
namespace Tips {

inline constexpr double kBodyHeight = 50;
inline constexpr double kTailHeight = 10;
inline constexpr double kSecondAfter = 5.5;
inline constexpr double kFadeAfter = 5;
inline constexpr double kGoneAfter = 5.4;

// Once per installation ("introShown").
void showIntroIfNeeded();

// One bubble for 5.4 s, its tail pointing up at `target`; without a target,
// centred just under the top panel. A click on its body closes it.
void bubble(const QString& text, std::optional<QPointF> target, const Screen& screen);

struct Layout {
    QRectF frame;  // global, y up
    double tailX;  // the tail's tip, window-local
};
QFont font();
Layout layout(double textWidth, std::optional<QPointF> target, const Screen& screen);

}  // namespace Tips
