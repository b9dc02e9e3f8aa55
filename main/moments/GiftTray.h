#pragma once

#include "moments/Surprise.h"

#include <QList>
#include <QString>

// Unopened surprises parked as gift boxes on the bottom-left shelf, kept in
// the gift file until opened.
class GiftTray {
  public:
    static constexpr double kSlotWidth = 70;

    static GiftTray& shared();

    // Re-parks the gifts of the gift file; nothing when it is missing or unreadable.
    void restore();
    void relayout();

    const QList<Surprise>& items() const { return items_; }
    // `Storage::file("gifts")`: "gifts.json", or "test.gifts.json" in test runs.
    static QString filePath();

  private:
    QList<Surprise> items_;
};
