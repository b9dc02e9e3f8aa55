#pragma once

#include "stage/PuppetScene.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// The partner set off for home: their character rises at the bottom left of
// the primary screen, waves, says when it will be home and ducks away; then
// the trip bar takes over. Create it with std::make_shared: its steps refer
// to it weakly.
class JourneyScene : public PuppetScene, public std::enable_shared_from_this<JourneyScene> {
  public:
    static constexpr double kLongestMinutes = 1440;
    static constexpr double kDefaultMinutes = 30;

    // The arrival counts from now, when the queue reaches the scene.
    JourneyScene(double minutes, QString note);
    ~JourneyScene() override;
    void play(std::function<void()> done) override;

    const QDateTime& eta() const { return eta_; }
    const QString& note() const { return note_; }

    // The partner's minutes as they are received: 0 to a day; absent or not
    // a finite number gives the default half hour.
    static double receivedMinutes(std::optional<double> minutes);
    // The toast the character says.
    QString announcement() const;

  private:
    QDateTime eta_;
    QString note_;
};
