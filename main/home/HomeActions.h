#pragma once

#include "keepsakes/BoxTab.h"
#include "notes/Reminder.h"

#include <QPointF>

#include <functional>

// The callbacks through which the home window opens windows and asks the
// shell for what it owns; the shell fills them in. The moments it sends by
// name go to their feature's controller (moments/MomentKinds) directly.
struct HomeActions {
    using Action = std::function<void()>;

    Action writeNote;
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
    Action surprise;
    Action voice;
    Action pair;
    // Ends the pair, for both partners.
    Action leave;
    Action character;
    Action partnerPanel;
    Action play;
    // Puts the window away; a moment sent from it calls it once it goes.
    Action close;
    // Where send animations start, in global coordinates.
    std::function<QPointF()> origin;
};
