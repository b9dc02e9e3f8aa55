/*
 * Sets up a hint label that starts hidden and is shown only when shows() allows it.
 */
#include "games/TurnHint.h"

#include "platform/Lang.h"
#include "platform/Services.h"

TurnHint::TurnHint(Side side, QWidget* parent)
    : GameLabel(11, QFont::Normal, Palette::muted(), parent), side_(side) {
    setText(T("Sıra onda. Onun hamlesini test panelinden yap: Control + Alt + P"));
    setSymbol("info.circle");
    setCentred(true);
    setWordWrap(true);
    setVisible(false);
}

std::function<bool()>& TurnHint::developerMode() {
    // Returned by reference so that the caller can assign the function; shows() checks that it is
    // set before calling it.
    return Services::get<Hooks>().developerMode;
}

void TurnHint::setTheirTurn(bool theirTurn) {
    setVisible(shows(side_, theirTurn));
}
