#pragma once

#include "notes/OutItem.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The history of sent items, newest first, and the gateway through which
// hearts, notes, replies and scene moments reach the cloud client.
class Outbox {
public:
    static constexpr int kMaxItems = 60;

    static Outbox& shared();
    // Loads the history stored under Storage::key("outbox").
    Outbox();

    const QList<OutItem>& items() const { return items_; }

    // Records a sent item (text trimmed, an empty text or empty strokes stored
    // as none) as the newest of at most 60, saves, then forwards it.
    void add(OutItem::Kind kind, std::optional<QString> text = std::nullopt,
             std::optional<QList<Stroke>> strokes = std::nullopt,
             std::optional<QSizeF> canvas = std::nullopt,
             std::optional<double> minutes = std::nullopt);
    void clear();

private:
    void save();

    QString key_;
    QList<OutItem> items_;
};
