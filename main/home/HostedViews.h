#pragma once

#include "games/GameKind.h"
#include "games/Side.h"

#include <QWidget>

#include <functional>
#include <optional>

// The views of other parts of the program that the home window hosts: the
// games hub with the goals below it, the countdown card, and the keepsake
// box's letters and stamps tabs. Their owners register a factory; until one
// is registered the window shows a quiet placeholder in its place.
struct HostedViews {
    // The games hub for a side with a game to open first, and the views to
    // show above and below its game cards (it takes them).
    std::function<QWidget*(Side side, std::optional<GameKind> initial, QWidget* top,
                           QWidget* bottom)>
        gamesHub;
    std::function<QWidget*(Side side)> goalsScreen;
    std::function<QWidget*()> countdownCard;
    std::function<QWidget*()> lettersTab;
    std::function<QWidget*()> stampsTab;

    static HostedViews& shared();
};
