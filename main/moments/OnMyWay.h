#pragma once

#include <QString>

// The sender's half of "on my way".
class OnMyWay {
  public:
    // Flies a house card, awards the stamp and records the moment in the
    // history of sent items, which delivers it.
    static void send(double minutes, const QString& note);
};
