#pragma once

// The voice-note recorder.
// Waiting for its own issue: shows nothing yet.
class VoicePanel {
  public:
    static void show();
};
