#pragma once

#include "cloud/CountdownState.h"

#include <QString>

#include <functional>
#include <optional>

// The next meeting's date and title, the days left and the meeting-day celebration.
class CountdownStore {
  public:
    static constexpr int kMaxTitle = 40;

    static CountdownStore& shared();
    // Loads the state stored under Storage::key("countdown").
    CountdownStore();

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

  private:
    void save();

    QString key_;
    QString celebratedKey_;
    std::optional<Countdown> countdown_;
};
