#pragma once

#include "platform/Microphone.h"

#include <QByteArray>

// Asks the PulseAudio server whether any stream records from its default
// source. No server, no default source or no answer in time counts as idle.
class LinuxMicrophone : public Microphone {
  public:
    // `server` empty: the server the environment names (PULSE_SERVER, the
    // user's runtime folder); never spawns one.
    explicit LinuxMicrophone(QByteArray server = {});
    bool inUse() override;

  private:
    QByteArray server_;
};
