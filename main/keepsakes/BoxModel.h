#pragma once

#include "cloud/ListItem.h"
#include "cloud/SharedItem.h"
#include "notes/Reminder.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// What the keepsake box shows: copies of the shared list, the drawer, the
// kept letters and the earned stamps, reloaded whenever stored data change.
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
    const QList<Reminder>& letters() const { return letters_; }
    const QMap<QString, QDateTime>& earned() const { return earned_; }

    void reload();

  signals:
    // After every reload; the part signals before it only when that part changed.
    void changed();
    void listChanged();
    void drawerChanged();
    void lettersChanged();
    void earnedChanged();

  private:
    QList<ListItem> list_;
    QList<SharedItem> drawer_;
    QList<Reminder> letters_;
    QMap<QString, QDateTime> earned_;
    bool started_ = false;
};
