#pragma once

#include "moments/Surprise.h"
#include "platform/Layer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class StageWindow;

// Unopened surprises parked as gift boxes at the end of the bottom-left shelf
// row, kept in the gift file until opened: the file is the only copy of an
// unopened gift's photo, since the backend deletes it once fetched.
class GiftTray {
  public:
    static constexpr double kSlotWidth = 70;
    static constexpr double kSlotHeight = 72;
    // The most gifts kept unopened: each may hold a photo of megabytes, so a
    // partner's flood of surprises beyond is refused.
    static constexpr int kMostParked = 20;

    static GiftTray& shared();
    ~GiftTray();

    // Parks a gift once (an id already parked is refused); `save` writes the file.
    void add(const Surprise& gift, bool save);
    // Opens a parked gift: out of the row and the file at once, the lid pops
    // and its content is revealed; nothing for an id that is not parked.
    void open(const QUuid& id);
    // Re-parks the gifts of the gift file without writing it. A file that
    // cannot be decoded parks nothing and is moved aside, so that the next
    // save cannot destroy the gifts still in it.
    void restore();
    // Puts the parked windows in their places along the shelf.
    void relayout();

    const QList<Surprise>& items() const { return items_; }
    int count() const { return int(items_.size()); }
    std::optional<QUuid> firstID() const;
    double rowWidth() const { return count() * kSlotWidth; }
    StageWindow* window(const QUuid& id) const;
    // `Storage::file("gifts")`: "gifts.json", or "test.gifts.json" in test runs.
    static QString filePath();

  private:
    struct Parked {
        std::shared_ptr<StageWindow> window;
        LayerPtr box, lid;
    };
    void save() const;
    QRectF slot(int index) const;

    QList<Surprise> items_;
    QHash<QUuid, Parked> windows_;
};
