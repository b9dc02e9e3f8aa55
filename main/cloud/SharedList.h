#pragma once

#include "cloud/ListItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The pair's common shopping and to-do list, newest entry on top. Every save
// posts vendrixDataChanged; views reload on it.
class SharedList {
  public:
    // The most entries the list keeps: a partner's entry beyond is refused.
    static constexpr int kMostItems = 2000;

    // The program's list: its changes go to the shared-state sync as "list"
    // and the user's new entries to the partner as "list" events.
    static SharedList& shared();
    // Loads the list stored under `key`; unreadable data gives an empty list.
    explicit SharedList(QString key);

    // After every local change is stored, for the upload of "list".
    std::function<void()> onLocalChange;
    // A new entry of this user's own, to be sent to the partner at once.
    std::function<void(const ListItem&)> onOwnEntry;
    // Told when a partner's entry was refused because the list is full.
    std::function<void()> onFull;
    // Sounds an entry being ticked off; the sounds belong to the stage, so
    // app sets it.
    static std::function<void()>& tickedHook();

    const QList<ListItem>& items() const { return items_; }
    // The entries not yet done, in list order.
    QList<ListItem> open() const;

    // Puts a new open entry on top (its text cut to TextLimits::listEntry),
    // saves and synchronises it; an own entry also goes to the partner. The
    // new entry.
    ListItem add(const QString& text, bool byPartner);
    // Ticks an entry off or reopens it; ticking off sounds (tickedHook) and
    // counts.
    void setDone(const QUuid& id, bool done);
    void remove(const QUuid& id);
    // Deletes every ticked entry.
    void clearDone();
    // Inserts the partner's entry under that id unless it is already there,
    // its text cut to TextLimits::listEntry; the entry the list now holds for
    // that id. None when the list is full (kMostItems): then onFull is told.
    std::optional<ListItem> insertRemote(const QUuid& id, const QString& text);
    // Replaces the list with one that came through the shared state, without
    // synchronising it back; its first kMostItems entries, texts cut as above.
    void applyRemote(const QList<ListItem>& items);

  private:
    // Stores, posts vendrixDataChanged and, after a local change, hands it on.
    void save(bool sync);

    QString key_;
    QList<ListItem> items_;
};
