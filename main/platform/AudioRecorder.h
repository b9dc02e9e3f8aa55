#pragma once

#include <QString>

#include <functional>
#include <memory>

// One take from the default audio input, AAC in an MPEG-4 file. The program
// asks through here so that tests run without a microphone.
class AudioRecorder {
  public:
    virtual ~AudioRecorder() = default;

    // Whether there is an input to record from at all.
    virtual bool inputAvailable() = 0;
    // Starts recording into `path`, stopping by itself after `limit` seconds
    // of audio; false when it cannot start.
    virtual bool start(const QString& path, double limit) = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    // Whether audio has reached the take: on a busy machine the input may
    // deliver its first samples seconds after start().
    virtual bool flowing() const = 0;
    // Seconds of audio recorded so far.
    virtual double currentTime() const = 0;

    // A new recorder: the sound module's unless a test put a factory in place;
    // one without an input when the module cannot be loaded.
    static std::unique_ptr<AudioRecorder> make();
    using Factory = std::function<std::unique_ptr<AudioRecorder>()>;
    // Tests: recorders from `factory`; an empty one brings the real recorder back.
    static void useFactory(Factory factory);
};

// What a test makes it: an input or none, and a take that lasts as long as
// the test says. It writes the file it is given when it stops.
class FakeAudioRecorder : public AudioRecorder {
  public:
    struct Script {
        bool input = true;
        bool startFails = false;
        bool audio = true;  // whether the input delivers; false holds the take's start back
        double time = 0;    // seconds recorded, set by the test
        bool running = false;
        int starts = 0;
        QString path;  // the file of the last start
        double limit = 0;
    };
    explicit FakeAudioRecorder(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    bool inputAvailable() override { return script_->input; }
    bool start(const QString& path, double limit) override;
    void stop() override;
    bool isRecording() const override { return script_->running && script_->time < script_->limit; }
    bool flowing() const override { return isRecording() && script_->audio; }
    double currentTime() const override {
        return script_->audio ? std::min(script_->time, script_->limit) : 0;
    }

  private:
    std::shared_ptr<Script> script_;
};
