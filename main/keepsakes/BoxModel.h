#pragma once

#include "notes/ListItem.h"
#include "notes/Reminder.h"
#include "notes/SharedItem.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// What the keepsake box shows: copies of the shared list, the drawer, the
// kept letters and the earned stamps. The letters follow each change the
// reminder store tells of; the rest is taken again whenever stored data
// change, and costs nothing when it did not.
class BoxModel : public QObject {
    Q_OBJECT
  public:
    // The program's model, living as long as the stores, for every window.
    static BoxModel& shared();
    // Reads the stores now and follows their changes.
    explicit BoxModel(QObject* parent = nullptr);
    // Reads nothing until start(). The program makes its model at launch,
    // before the reminders are loaded, which say nothing when they load: the
    // model starts when a window first shows it.
    struct Deferred {};
    explicit BoxModel(Deferred, QObject* parent = nullptr);
    // Reads the stores and follows their changes; later calls do nothing.
    void start();

    const QList<ListItem>& list() const { return list_; }
    const QList<SharedItem>& drawer() const { return drawer_; }
    // Delivered letters, newest first. Letters due at the same moment keep
    // the order they came into the box in.
    const QList<Reminder>& letters() const { return letters_; }
    const QMap<QString, QDateTime>& earned() const { return earned_; }
    // The first index of letters() that changed since the last lettersChanged
    // before this one (valid while lettersChanged is told).
    qsizetype lettersChangedFrom() const { return lettersFrom_; }

    // Reads every store again.
    void reload();

  signals:
    // After every notice of changed data; the part signals before it only
    // when that part changed.
    void changed();
    void listChanged();
    void drawerChanged();
    void lettersChanged();
    void earnedChanged();

  private:
    // Takes a change to one reminder into the letters.
    void letterChanged(const Reminder* before, const Reminder* after);
    // Takes the stores' parts that changed; `all` reads the letters anew.
    void update(bool all);
    void markLetters(qsizetype from);

    QList<ListItem> list_;
    QList<SharedItem> drawer_;
    QList<Reminder> letters_;
    QMap<QString, QDateTime> earned_;
    bool started_ = false;
    // The letters changed since they were last told of, from this index on;
    // none when they did not.
    std::optional<qsizetype> lettersDirty_;
    qsizetype lettersFrom_ = 0;
    // The store outlives the model's watcher: it checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
