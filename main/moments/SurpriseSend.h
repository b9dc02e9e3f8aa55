#pragma once

#include <QString>

#include <optional>

class CoupleCloud;
struct Surprise;

// What sending a surprise does apart from its window: whether it can go at
// all, the cool-down, the cloud client and the history. The panel calls it
// and shows what it answers, so it is tested without a window.
class SurpriseSend {
  public:
    // Sends through the shared cloud client.
    SurpriseSend();
    explicit SurpriseSend(CoupleCloud& cloud);

    struct Result {
        // On its way, or waiting for the backend: the panel closes. Else it
        // stays with its content and the cool-down is not spent.
        bool sent = false;
        // What the user is told: once the gift has flown when sent, at once
        // when not; none when the cool-down gave its own warning.
        std::optional<QString> toast;
    };
    // Sends it and records it in the history, unless it cannot go now.
    Result send(const Surprise& surprise);

  private:
    CoupleCloud& cloud_;
};
