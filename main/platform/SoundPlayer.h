#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One play of a sound: every play has its own instance, so plays overlap.
class SoundPlay {
  public:
    virtual ~SoundPlay() = default;
    virtual void start(float volume) = 0;
    // Done playing, or failed (no audio device, unreadable file).
    virtual bool finished() const = 0;
};

// The program's named sounds: the WAVs in the resources' Sounds folder.
namespace SoundPlayer {

bool has(const QString& name);
// A new play of the named sound; null when there is no such sound.
std::shared_ptr<SoundPlay> make(const QString& name);

// Tests: a factory in place of the audio output; nullopt restores it.
using Factory = std::function<std::shared_ptr<SoundPlay>(const QString& name)>;
void setFactoryForTesting(std::optional<Factory> factory);

}  // namespace SoundPlayer
