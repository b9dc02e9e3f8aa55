#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CoupleCloud;

// What sending a voice note does apart from its window: whether it can go
// at all, the cool-down, the cloud client and the history. The panel calls
// it and shows what it answers, so it is tested without a window.
class VoiceSend {
  public:
    // Sends through the shared cloud client.
    VoiceSend();
    explicit VoiceSend(CoupleCloud& cloud);

    struct Result {
        // On its way, or waiting for the backend: the take is done with and
        // the panel closes. Else both stay and the cool-down is not spent.
        bool sent = false;
        // What the user is told; none when the cool-down gave its own warning.
        std::optional<QString> toast;
    };
    // Sends `audio`, a take `seconds` long, with the event and keeps a line
    // for it in the history, unless it cannot go now.
    Result send(const QByteArray& audio, double seconds);

  private:
    CoupleCloud& cloud_;
};
