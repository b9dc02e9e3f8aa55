#pragma once

#include "platform/Lang.h"

#include <QString>

#include <array>

// The two states a send can meet with no backend to answer: without a pair
// known from before it is refused and nothing is kept, with one it waits for
// the connection. Each with the text the user is told.
struct SendState {
    const char* name;
    bool pairedKnown;  // also: whether the moment goes
    QString toast;
};

inline std::array<SendState, 2> sendStates() {
    return {{{"unpaired", false, T("Önce sevgilinle eşleş")},
             {"offline", true, T("Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳")}}};
}
