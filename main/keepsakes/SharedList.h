#pragma once

#include "cloud/ListItem.h"

#include <QList>
#include <QString>
#include <QUuid>

// The pair's common shopping and to-do list, newest entry on top.
class SharedList {
  public:
    static SharedList& shared();
    // Loads the list stored under Storage::key("sharedList").
    SharedList();

    const QList<ListItem>& items() const { return items_; }
    QList<ListItem> open() const;

    // Puts a new open entry on top, saves and synchronises it; an own entry
    // also goes to the partner as a "list" event. The new entry.
    ListItem add(const QString& text, bool byPartner);
    // Inserts the partner's entry under that id unless it is already there;
    // the entry the list now holds for that id.
    ListItem insertRemote(const QUuid& id, const QString& text);
    // Replaces the list with one that came through the shared state, without
    // synchronising it back.
    void applyRemote(const QList<ListItem>& items);

  private:
    // Stores, posts vendrixDataChanged and, after a local change, pushes "list".
    void save(bool sync);

    QString key_;
    QList<ListItem> items_;
};
