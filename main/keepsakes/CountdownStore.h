#pragma once

#include "keepsakes/CountdownState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The next meeting's date and title, the days left and the meeting-day
// celebration. Every save posts vendrixDataChanged; the card and the editor
// follow `changed`.
class CountdownStore : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxTitle = Countdown::kMaxTitle;

    static CountdownStore& shared();
    // Loads the state stored under Storage::key("countdown").
    CountdownStore();
    // The same under other keys (tests run two installations side by side).
    CountdownStore(QString key, QString celebratedKey);

    // Called after the user sets or clears the countdown.
    std::function<void()> onLocalChange;

    const std::optional<Countdown>& countdown() const { return countdown_; }
    CountdownState state() const { return CountdownState{countdown_}; }

    // Whole calendar days from today to the meeting day; none without a
    // countdown or once the day has passed.
    std::optional<int> daysLeft() const;
    // None without a countdown or when its day has passed.
    std::optional<QString> label() const;

    void set(const QDateTime& date, const QString& title);
    void clear();
    // Adopts the partner's state: false when it equals the stored one (then
    // nothing changes), otherwise true exactly when a countdown is now set.
    bool applyRemote(const CountdownState& state);
    // True at most once per meeting day.
    bool takeCelebration();

  signals:
    // The countdown was set, cleared or replaced by the partner's.
    void changed();

  private:
    void save();

    QString key_;
    QString celebratedKey_;
    std::optional<Countdown> countdown_;
};
