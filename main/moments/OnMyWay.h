#pragma once

#include "cloud/SendOutcome.h"

#include <QString>

class CoupleCloud;

// The sender's half of "on my way".
class OnMyWay {
  public:
    // Flies a house card, awards the stamp and records the moment in the
    // history of sent items, which delivers it through the shared cloud
    // client; what the client made of it as the send found it. Without a
    // pair it does none of that and tells the user to pair first.
    static SendOutcome send(double minutes, const QString& note);
    static SendOutcome send(CoupleCloud& cloud, double minutes, const QString& note);
};
