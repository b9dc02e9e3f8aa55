#pragma once

// The trip progress window of the partner's "on my way" at the shelf's left end.
class JourneyBar {
public:
    static constexpr double width = 270;

    static JourneyBar& shared();
    bool isActive() const { return active_; }

private:
    bool active_ = false;
};
