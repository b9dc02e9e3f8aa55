#pragma once

#include "cloud/SendOutcome.h"
#include "notes/OutItem.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

class CoupleCloud;

// The history of sent items, newest first. A feature's sender records what
// it sends here, and the history sends it on the client it is given: hearts,
// notes, replies and scene moments reach the partner this way.
class Outbox : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxItems = 60;

    static Outbox& shared();
    // Loads the history stored under Storage::key("outbox").
    Outbox();

    const QList<OutItem>& items() const { return items_; }

    // Records a sent item (text trimmed, an empty text or empty strokes stored
    // as none; its id and date set here) as the newest of at most 60 and
    // saves. Alone it sends nothing: for an item that reached the partner
    // some other way (a surprise with its photo, a voice note with its audio).
    // Answers the item as recorded.
    OutItem record(OutItem item);
    // Records the item, then sends it on `cloud` when its kind travels as it
    // is recorded; what the client made of it.
    SendOutcome send(CoupleCloud& cloud, OutItem item);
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
