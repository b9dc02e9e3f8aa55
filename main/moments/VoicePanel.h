#pragma once

// The voice-note recorder.
class VoicePanel {
public:
    static void show();
};
