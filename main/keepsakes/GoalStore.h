#pragma once

#include "keepsakes/Goal.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

// The pair's savings goals, in creation order. Screens follow `changed`;
// the store posts no vendrixDataChanged.
class GoalStore : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxTitle = 30;

    // The program's goals: their changes go to the shared-state sync as "goals".
    static GoalStore& shared();
    // Loads the goals stored under `key`; unreadable data gives no goals.
    explicit GoalStore(QString key);

    // The nine emojis offered for a new goal, in order.
    static const QStringList& emojis();
    // The regional locale's currency symbol, else "₺".
    static QString currencySymbol();
    // The amount as a currency text of the regional locale, without fraction digits.
    static QString money(double amount);

    // After every local change is stored, for the upload of "goals".
    std::function<void()> onLocalChange;

    const QList<Goal>& goals() const { return goals_; }

    // Appends a goal when the title trimmed of spaces and tabs is not empty
    // and the target is a positive number; the title is cut to 30 characters.
    void create(const QString& emoji, const QString& title, double target);
    // Records a deposit (negative: a withdrawal) by a side and announces the
    // highest milestone it crosses, or else a partner's deposit. Zero, an
    // amount that is not a finite number and an unknown goal are ignored.
    void add(double amount, const QUuid& goalID, Side side);
    // Removes the goal with that id (`delete` is a keyword).
    void remove(const QUuid& goalID);

    // Replaces the goals with a list that came through the shared state,
    // without synchronising it back.
    void applyRemote(const QList<Goal>& goals);

  signals:
    void changed();

  private:
    void store();
    // Stores and hands "goals" on after a local change.
    void save();

    QString key_;
    QList<Goal> goals_;
};
