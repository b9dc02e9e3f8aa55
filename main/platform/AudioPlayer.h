#pragma once

#include <QString>

#include <functional>
#include <memory>

// Plays one audio file once. The program asks through here so that tests run
// without a sound card.
class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;

    // Opens `path` and starts playing it; false when the file cannot be opened.
    virtual bool play(const QString& path) = 0;
    virtual void stop() = 0;
    // Called once when playback ends: true at the end of the file, false when
    // it failed on the way.
    std::function<void(bool completed)> onFinished;

    // A new player: the sound module's unless a test put a factory in place;
    // one that opens nothing when the module cannot be loaded.
    static std::unique_ptr<AudioPlayer> make();
    using Factory = std::function<std::unique_ptr<AudioPlayer>()>;
    // Tests: players from `factory`; an empty one brings the real player back.
    static void useFactory(Factory factory);
};

// Plays nothing: a file "plays" while it exists and the test ends it.
class FakeAudioPlayer : public AudioPlayer {
  public:
    struct Script {
        QString playing;  // the file now playing, empty when silent
        int plays = 0;
        // Ends the current play: at the end of the file (true) or failing (false).
        std::function<void(bool completed)> finish;
    };
    explicit FakeAudioPlayer(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    ~FakeAudioPlayer() override;

    bool play(const QString& path) override;
    void stop() override;

  private:
    std::shared_ptr<Script> script_;
};
