#pragma once

#include "moments/SharedItem.h"

#include <QList>
#include <QString>

// The newest 20 shared items, newest first, kept in the user defaults.
class SharedDrawer {
  public:
    static constexpr int kMaxItems = 20;

    static SharedDrawer& shared();
    // Loads the list stored under Storage::key("sharedDrawer").
    SharedDrawer();

    const QList<SharedItem>& items() const { return items_; }
    // Puts the item on top, keeps the newest 20, saves and posts vendrixDataChanged.
    void add(const SharedItem& item);
    // Removes every item with that id; saves and posts also when none matched.
    void remove(const QUuid& id);
    // Puts the item back on the clipboard: its image when the bytes decode,
    // else its text (a file's path), else nothing.
    static void copy(const SharedItem& item);

  private:
    void save();

    QString key_;
    QList<SharedItem> items_;
};
