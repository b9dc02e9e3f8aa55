/*
 * Offers the Qt and PulseAudio sound classes through one C symbol, as a static table of functions
 * that each make a new object or test for an output device. Callers own the objects they get
 * through smart pointers, but must not free the table.
 */
#include "platform/SoundModule.h"

#include "platform/sound/LinuxMicrophone.h"
#include "platform/sound/QtAudioPlayer.h"
#include "platform/sound/QtAudioRecorder.h"
#include "platform/sound/QtSoundPlay.h"

#include <QAudioDevice>
#include <QMediaDevices>

extern "C" Q_DECL_EXPORT const SoundModule* zinvo_sound_module() {
    static const SoundModule module{
        .player = [] { return std::unique_ptr<AudioPlayer>(new QtAudioPlayer); },
        .recorder = [] { return std::unique_ptr<AudioRecorder>(new QtAudioRecorder); },
        .microphone =
            [](const QByteArray& server) {
                return std::shared_ptr<Microphone>(new LinuxMicrophone(server));
            },
        .haveOutput = [] { return !QMediaDevices::audioOutputs().isEmpty(); },
        .effect =
            [](const QString& url) { return std::shared_ptr<SoundPlay>(new QtSoundPlay(url)); },
    };
    return &module;
}
