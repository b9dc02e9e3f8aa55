#pragma once

#include "notes/SharedItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// The newest 20 shared items, newest first, kept in a data file of their own
// ("<key>.json", replaced in one step with its previous copy kept). An item's
// image is a file of its own (0600) in the data folder, named after the item;
// the list holds only its name.
class SharedDrawer {
  public:
    static constexpr int kMaxItems = 20;
    // The longest side of a kept picture: a gift's photo is never larger.
    static constexpr int kMaxImageSide = 1200;
    static constexpr qint64 kMetadataBytes = 64 * 1024;

    static SharedDrawer& shared();
    // Loads the list stored as Storage::key("sharedDrawer"); one the
    // settings still hold under that key (older builds) moves into the file,
    // and images an earlier version stored inline are moved to files.
    SharedDrawer();

    // The file the list is kept in.
    QString filePath() const;

    const QList<SharedItem>& items() const { return items_; }
    // Puts the item on top, keeps the newest 20, saves and posts
    // vendrixDataChanged. An image that is not a picture, is larger than
    // kMaxImageSide or has more bytes than its pixels uncompressed is refused
    // from its header with the whole item: false.
    bool add(const SharedItem& item);
    // Removes every item with that id; saves and posts also when none matched.
    void remove(const QUuid& id);
    // Puts the item back on the clipboard: its image when the bytes decode,
    // else its text (a file's path), else nothing.
    static void copy(const SharedItem& item);

    // Whether the drawer keeps these bytes as a picture.
    static bool keepsImage(const QByteArray& data);
    // The folder of the images and an item's image file in it.
    static QString imageFolder();
    static QString imagePath(const QUuid& id);

  private:
    void save();
    // Writes the images not yet on disk, the list (on the writer thread, or
    // `now`), and removes the files of items that left it. `allOrNothing`:
    // when a picture cannot be written, the stored list is left as it was.
    // False when something was not written.
    bool store(bool allOrNothing = false, bool now = false);

    QString key_;
    QList<SharedItem> items_;
    QSet<QUuid> onDisk_;
};
