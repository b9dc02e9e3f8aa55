#pragma once

#include "notes/Reminder.h"
#include "platform/ChunkedTexts.h"
#include "platform/RunLoop.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Every reminder of the installation, kept in one JSON file, and the delivery
// clock that hands due items to the shell's hooks.
class ReminderStore {
  public:
    static ReminderStore& shared();
    ReminderStore();
    ReminderStore(const ReminderStore&) = delete;
    ReminderStore& operator=(const ReminderStore&) = delete;

    // Called once per delivered item, after the store marked it delivered.
    std::function<void(const Reminder&)> deliver;
    // Asked at most once per check, and only when one of the user's own items
    // is due; while true only partner notes are delivered.
    std::function<bool()> holdDeliveries;
    // Called with the id of an open item the store closed by itself.
    std::function<void(const QUuid&)> expire;
    // Called at the end of every check, also one that changed nothing and
    // so wrote nothing: the delivery clock seen from outside.
    std::function<void()> checked;

    // Told of every change to one item: what it was and what it is now (none
    // when it was added, or removed); both none when the list was loaded
    // anew. A count kept from these never walks the list per change.
    using Watcher = std::function<void(const Reminder* before, const Reminder* after)>;
    void watch(Watcher watcher) { watchers_.push_back(std::move(watcher)); }

    // Self-test runs keep their reminders in "reminders-test.json", started empty.
    void useTestStore();
    // Loads the file and checks for due items 1 s later. A missing file leaves
    // the list empty; so does an unreadable one, which is first moved aside
    // ("<name>.damaged-<UTC time>.json") so that no save can overwrite it.
    void start();

    // Adds and saves the item; it is checked 0.8 s later, with any added meanwhile.
    void add(const Reminder& reminder);
    // Edits the first item with that id in place and saves; nothing when absent.
    void update(const QUuid& id, const std::function<void(Reminder&)>& edit);
    // Removes every item with that id and saves, also when none had it.
    void remove(const QUuid& id);
    void markDone(const QUuid& id);

    std::optional<Reminder> reminder(const QUuid& id) const;
    const QList<Reminder>& items() const { return items_; }
    // The open notes: delivered and not done, in store order.
    QList<Reminder> pinned() const;
    static bool isPinned(const Reminder& r) { return r.delivered && !r.done; }
    // Delivered items of kind mine or partner, newest due first.
    QList<Reminder> letters() const;

    QString filePath() const;

    // The delivery check; runs on its own timer, public for the shell's tests.
    void check();

  private:
    static constexpr double kStartDelay = 1;
    static constexpr double kMinDelay = 0.5;
    static constexpr double kMaxDelay = 60;
    static constexpr double kHeldRetry = 15;
    static constexpr double kAddCheckDelay = 0.8;
    static constexpr qint64 kPurgeAfterSeconds = 7 * 24 * 3600;

    void save();
    // Marks the item at `i` as changed since it was last encoded.
    void touch(qsizetype i);
    void appendEncoded(QByteArray text);
    void changed(const Reminder* before, const Reminder* after) const;
    // Removes the items `gone` picks, telling the watchers of each; how many.
    qsizetype removeWhere(const std::function<bool(const Reminder&)>& gone);
    void scheduleCheck(double seconds);
    Reminder nextInstance(const Reminder& r, const QDateTime& now);

    QList<Reminder> items_;
    // Each item as the file holds it, beside it; null once it changed. A save
    // encodes only what changed (`dirty_`), and hands the writer a copy that
    // costs a chunk, not the list: it holds every letter ever received.
    ChunkedTexts encoded_;
    std::vector<qsizetype> dirty_;
    std::vector<Watcher> watchers_;
    // While the delivery hooks run, saves wait for the check's own.
    int savesHeld_ = 0;
    // Whether the check after an add is on its way.
    bool addCheckDue_ = false;
    QString fileName_ = "reminders.json";
    Timer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
