#pragma once

#include "notes/Reminder.h"

#include <QList>
#include <QUuid>

// Partner letters that arrived while the user must not be disturbed, waiting
// as sealed envelopes on the bottom-left shelf.
class SealedTray {
  public:
    static constexpr double kEnvelopeWidth = 300;
    static constexpr double kEnvelopeScale = 0.3;
    // Envelope windows are 24 pt wider than the envelope and overlap by 6 pt.
    static constexpr double kStep = kEnvelopeWidth * kEnvelopeScale + 18;  // 108
    static constexpr double kRowMargin = 6;

    static SealedTray& shared();

    // Marks the letter sealed in the store and parks it on the tray; a letter
    // already on the tray is ignored.
    void add(const Reminder& reminder);
    // The same as add, for letters still sealed at launch.
    void restore(const Reminder& reminder);
    // Takes a deleted letter's envelope off the tray; nothing when it is not there.
    void remove(const QUuid& id);
    // Opens the leftmost envelope; nothing when the tray is empty.
    void openNext();
    void relayout();

    int count() const { return int(order_.size()); }
    // 0 without letters, else 108 per letter plus 6.
    double rowWidth() const;
    const QList<QUuid>& order() const { return order_; }

  private:
    QList<QUuid> order_;  // left to right, oldest first
};
