#pragma once

#include "cloud/Goal.h"

#include <QList>
#include <QString>
#include <QUuid>

// The pair's savings goals, in creation order.
class GoalStore {
  public:
    static GoalStore& shared();
    // Loads the goals stored under Storage::key("goals").
    GoalStore();

    const QList<Goal>& goals() const { return goals_; }

    // Appends a goal when the trimmed title is not empty and the target is
    // positive; the title is cut to 30 characters.
    void create(const QString& emoji, const QString& title, double target);
    // Records a deposit by a side; a zero amount or unknown goal is ignored.
    void add(double amount, const QUuid& goalID, Side side);
    // Removes the goal with that id (`delete` is a keyword).
    void remove(const QUuid& goalID);

    // Replaces the goals with a list that came through the shared state,
    // without synchronising it back.
    void applyRemote(const QList<Goal>& goals);

  private:
    void store();
    // Stores and pushes "goals" after a local change.
    void save();

    QString key_;
    QList<Goal> goals_;
};
