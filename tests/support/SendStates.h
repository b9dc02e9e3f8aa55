#pragma once

#include "cloud/CloudProfile.h"
#include "cloud/CoupleCloud.h"
#include "platform/Lang.h"
#include "platform/Settings.h"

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

// A pair known from before, for as long as it lives: likes, replies and
// moments go (they wait for the connection) instead of being refused.
struct KnownPair {
    const QString key = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    KnownPair() { Settings::set(key, true); }
    ~KnownPair() { Settings::remove(key); }
    KnownPair(const KnownPair&) = delete;
    KnownPair& operator=(const KnownPair&) = delete;
};
