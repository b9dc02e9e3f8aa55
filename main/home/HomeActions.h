#pragma once

#include "keepsakes/BoxTab.h"
#include "notes/Reminder.h"

#include <QPointF>

#include <functional>

// The callbacks through which the home window sends moments and opens
// windows; the shell fills them in.
struct HomeActions {
    using Action = std::function<void()>;

    Action heart;
    Action writeNote;
    std::function<void(double minutes)> onMyWay;
    std::function<void(const Reminder& letter)> openLetter;
    std::function<void(BoxTab tab)> openBox;
    Action openSealed;
    Action toggleQuiet;
    Action reminder;
    Action handwriting;
    Action sendClipboard;
    Action onMyWayWithNote;
    Action morning;
    Action calendarCard;
    Action showPins;
    Action knock;
    Action peek;
    Action windowSit;
    Action notch;
    Action surprise;
    Action voice;
    Action missYou;
    Action goodnight;
    Action pair;
    // Ends the pair, for both partners.
    Action leave;
    Action character;
    Action partnerPanel;
    Action play;
    Action close;
    // Where send animations start, in global coordinates.
    std::function<QPointF()> origin;
};
