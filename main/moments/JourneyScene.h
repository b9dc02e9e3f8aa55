#pragma once

#include "stage/StageScene.h"

#include <QString>

// The partner's "on my way": minutes until arrival and an optional note.
// Waiting for its own issue: draws nothing yet and ends at once.
class JourneyScene : public StageScene {
  public:
    JourneyScene(double minutes, QString note);
    void play(std::function<void()> done) override;

    double minutes() const { return minutes_; }
    const QString& note() const { return note_; }

  private:
    double minutes_;
    QString note_;
};
