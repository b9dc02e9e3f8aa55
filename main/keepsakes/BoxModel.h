#pragma once

#include "cloud/ListItem.h"
#include "moments/SharedItem.h"
#include "notes/Reminder.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

// What the keepsake box shows: copies of the shared list, the drawer, the
// kept letters and the earned stamps, reloaded whenever stored data change.
class BoxModel : public QObject {
    Q_OBJECT
  public:
    explicit BoxModel(QObject* parent = nullptr);

    const QList<ListItem>& list() const { return list_; }
    const QList<SharedItem>& drawer() const { return drawer_; }
    const QList<Reminder>& letters() const { return letters_; }
    const QMap<QString, QDateTime>& earned() const { return earned_; }

    void reload();
    // A letter's paper card, rendered once per letter id for the model's
    // life; a null image when it cannot be made (tried again next time).
    QImage cardImage(const Reminder& letter);
    // Cards rendered so far (tests).
    int renderCount() const { return renders_; }

  signals:
    void changed();

  private:
    QList<ListItem> list_;
    QList<SharedItem> drawer_;
    QList<Reminder> letters_;
    QMap<QString, QDateTime> earned_;
    QHash<QUuid, QImage> cardImages_;
    int renders_ = 0;
};
