#pragma once

#include "notes/ListItem.h"
#include "notes/ListState.h"
#include "platform/ChunkedTexts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The pair's common shopping and to-do list, newest entry on top, kept in a
// data file of its own ("<key>.json"), with the ids of removed entries so
// that a merge with the partner's list knows what was deleted. Every save
// posts vendrixDataChanged; views reload on it.
class SharedList {
  public:
    // The most entries the list keeps: a partner's entry beyond is refused.
    static constexpr int kMostItems = 2000;

    // The program's list: its changes go to the shared-state sync as "list"
    // and the user's new entries to the partner as "list" events.
    static SharedList& shared();
    // Loads the list stored as `key`; a list the settings still hold under
    // that key moves into the file. Unreadable data gives an empty list.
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
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void()> ticked;
    };

    const QList<ListItem>& items() const { return state_.items; }
    const ListState& state() const { return state_; }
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
    // Replaces the list with one merged with the shared state, without
    // synchronising it back; its first kMostItems entries, texts cut as above.
    void applyRemote(const ListState& state);
    // The list as the file holds it, or with every entry seen from the
    // partner's side: the row the shared-state sync puts, joined from the
    // entries' texts rather than encoded whole.
    QByteArray row(bool swapped) const;
    // The file the list is kept in, and the one of the list stored as `key`.
    QString filePath() const { return fileFor(key_); }
    static QString fileFor(const QString& key);

  private:
    // Stores, posts vendrixDataChanged and, after a local change, hands it on.
    void save(bool sync);
    // Takes the texts of the file as read for the entries and removals they
    // hold, encoding whatever it cannot match; before the first change, so
    // that a launch only parses the file.
    void keepAsRead() const;
    // The entries' texts anew, keeping those of entries that did not change
    // (`before`, by id); after a merge.
    void reencode(const QList<ListItem>& before);
    void setRemoval(const QUuid& id, const QDateTime& at);
    // Removes the entries `gone` picks and keeps their removals.
    void removeWhere(const std::function<bool(const ListItem&)>& gone);
    // Texts of entry `i` of the list, which is newest first.
    qsizetype textAt(qsizetype i) const { return texts_.size() - 1 - i; }

    QString key_;
    ListState state_;
    // The file's elements as they stand, so that a change encodes only what
    // it changed and the writer gets a copy that costs a chunk, not the list.
    // The entries are kept oldest first, as the list grows at its top.
    // The file's elements as read, until keepAsRead takes them.
    mutable std::optional<QList<QByteArray>> read_;
    mutable ChunkedTexts texts_;
    // By the id's text, in the order the file keeps them.
    mutable QMap<QString, QByteArray> removedTexts_;
    mutable QDateTime oldestRemoval_;
};
