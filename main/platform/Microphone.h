#pragma once

#include <memory>

// Whether the default microphone is recording for someone (part of the busy shield).
class Microphone {
  public:
    virtual ~Microphone() = default;
    virtual bool inUse() = 0;

    // The microphone the program asks: the Linux one unless a test put another in place
    // (never in use when the sound module cannot be loaded).
    static Microphone& current();
    // Puts `microphone` in place of the Linux one; none brings the Linux one back.
    static void use(std::shared_ptr<Microphone> microphone);
};

// Answers whatever a test sets.
class FakeMicrophone : public Microphone {
  public:
    bool running = false;
    bool inUse() override { return running; }
};
