#pragma once

#include "notes/Intent.h"

#include <QString>

// Classifies one free line of Turkish text by fixed word lists and the time parser.
class SmartInput {
public:
    // Never `mine`: a note to self is only ever picked by hand.
    static Intent guess(const QString& text);
    // One line telling what sending the text under the intent will do.
    static QString preview(const QString& text, Intent intent);
};
