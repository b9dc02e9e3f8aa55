#pragma once

#include <memory>
#include <optional>

// How long the user has not touched the keyboard or the mouse.
class IdleTime {
  public:
    virtual ~IdleTime() = default;
    // Seconds since the last input event; none when the system cannot tell.
    virtual std::optional<double> seconds() = 0;

    // The one the program asks: the Linux one unless a test put another in place.
    static IdleTime& current();
    // Puts `idle` in place of the Linux one; none brings the Linux one back.
    static void use(std::shared_ptr<IdleTime> idle);
};

// Answers whatever a test sets.
class FakeIdleTime : public IdleTime {
  public:
    std::optional<double> idle = 0;
    std::optional<double> seconds() override { return idle; }
};
