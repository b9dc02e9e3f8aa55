#pragma once

#include "notes/Intent.h"

#include <QPointF>
#include <QString>

// One free line of Turkish text turned into a partner note, a reminder, a
// shared-list entry or a note pinned on the user's own screen. Its previews
// and toasts are fixed Turkish texts, shown as they stand in every language.
class SmartInput {
  public:
    // Never `mine`: a note to self is only ever picked by hand.
    static Intent guess(const QString& text);
    // One line telling what sending the text under the intent will do.
    static QString preview(const QString& text, Intent intent);
    // Carries the text out under the intent; animations and toasts start at
    // `from` (global coordinates) on the primary screen. A blank text does
    // nothing. False when the text was not taken: a partner note without a
    // pair to send it to is refused, and the toast says so.
    static bool perform(const QString& text, Intent intent, QPointF from);
};
