#pragma once

#include "notes/ListItem.h"
#include "notes/ListState.h"

#include <QList>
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
    // The file the list is kept in, and the one of the list stored as `key`.
    QString filePath() const { return fileFor(key_); }
    static QString fileFor(const QString& key);

  private:
    // Stores, posts vendrixDataChanged and, after a local change, hands it on.
    void save(bool sync);

    QString key_;
    ListState state_;
};
