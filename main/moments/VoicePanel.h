#pragma once

#include <QPointer>
#include "platform/Services.h"

class PanelFrame;
class VoiceRecorder;

// Where a voice note is recorded, listened to, thrown away or sent. One at
// a time: showing it again brings the open one forward with its take.
class VoicePanel {
  public:
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    static void show();
    // Stops any playback and closes the panel; a take not sent is given up.
    static void close();

    // The open panel and its recorder, if any.
    static PanelFrame* current();
    static VoiceRecorder* recorder();

    // The panel's buttons.
    static void pressRecord();
    static void listen();
    static void remove();
    // Sends the take as a voice note: nothing without readable bytes, while
    // the send gate refuses or without a pair (the panel and its take stay);
    // then the panel closes.
    static void send();
};
