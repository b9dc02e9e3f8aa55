#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class AudioPlayer;
class AudioRecorder;
class Microphone;
class SoundPlay;

// What the sound module hands out: the audio players and recorders on Qt
// Multimedia and the microphone check on PulseAudio. It is loaded the first
// time a sound, a voice note or the microphone is needed.
struct SoundModule {
    std::unique_ptr<AudioPlayer> (*player)();
    std::unique_ptr<AudioRecorder> (*recorder)();
    // `server` empty: the one the environment names.
    std::shared_ptr<Microphone> (*microphone)(const QByteArray& server);
    // Whether there is an audio output at all.
    bool (*haveOutput)();
    // A play of the WAV at `url` that reports its own end (or failure) only.
    std::shared_ptr<SoundPlay> (*effect)(const QString& url);

    // The module next to the executable (or the one a test put in place),
    // loaded on the first call; null when it cannot be loaded.
    static const SoundModule* get();
    // The module in `folder`, null when it cannot be loaded.
    static const SoundModule* load(const QString& folder);
    // Tests: the module linked into the test program in place of the file.
    static void use(const SoundModule* module);
};

// The module's entry point.
extern "C" const SoundModule* zinvo_sound_module();
