#pragma once

#include "notes/OutItem.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The history of sent items, newest first, and the gateway through which
// hearts, notes, replies and scene moments reach the cloud client.
class Outbox : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxItems = 60;

    static Outbox& shared();
    // Loads the history stored under Storage::key("outbox").
    Outbox();

    // Hands every added item on to be sent; app connects it to the cloud client.
    std::function<void(const OutItem&)> forward;

    const QList<OutItem>& items() const { return items_; }

    // Records a sent item (text trimmed, an empty text or empty strokes stored
    // as none) as the newest of at most 60, saves, then forwards it.
    void add(OutItem::Kind kind, std::optional<QString> text = std::nullopt,
             std::optional<QList<Stroke>> strokes = std::nullopt,
             std::optional<QSizeF> canvas = std::nullopt,
             std::optional<double> minutes = std::nullopt);
    // The same for an item made by the caller; its id and date are set here.
    void add(OutItem item);
    // Records an item that reached the partner some other way (a voice note
    // travels with its audio), so that it is not sent a second time.
    void record(OutItem::Kind kind, std::optional<QString> text);
    // Sets the partner's reaction on that item; nothing when the id is unknown.
    void react(const QUuid& id, const QString& reaction);
    void clear();
    // Items of a reactable kind still without a reaction.
    int waiting() const;

  signals:
    void itemsChanged();

  private:
    void save();

    QString key_;
    QList<OutItem> items_;
};
