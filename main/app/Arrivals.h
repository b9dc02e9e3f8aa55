#pragma once

#include "app/ArrivalGate.h"
#include "cloud/CloudCore.h"
#include "cloud/KindReceivers.h"
#include "home/PartnerActions.h"
#include "notes/Reminder.h"
#include "platform/EventKind.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/SceneDirector.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

// The arrival path: what the partner sends, from the cloud client's hand to
// the arrival gate, which hands it to the receiver its kind's feature
// registered. The playful kinds wait while arrivals are held. Due partner
// notes are delivered (or sealed) here too.
class Arrivals : public QObject {
    Q_OBJECT
  public:
    // What the partner simulator hands over, kept in the program's set of services.
    static Services::Maker simulatedState();
    // Registers every feature's receivers; they play on `director`.
    explicit Arrivals(SceneDirector& director, QObject* parent = nullptr);
    ~Arrivals() override;

    // Takes what waited when the program last quit and starts the 30 s tick.
    void start();

    // An event from the partner: the arrival gate judges it by the
    // partner's pace as it arrives; the playful kinds then wait while
    // arrivals are held, and pass with that verdict when they are replayed:
    // at the next tick, or as soon as a playful event finds the hold over.
    void receive(const CloudEvent& event);
    // The kinds with a registered receiver, in the kinds table's order.
    QList<EventKind> playedKinds() const;
    // The 30 s tick: replays the held-back events once nothing holds them
    // (they are not judged again), then the meeting-day celebration.
    void housekeeping();
    // Held-back events, oldest first; kept on disk until they are replayed.
    const QList<CloudEvent>& deferred() const { return deferred_; }
    const ArrivalGate& arrivalGate() const { return arrivalGate_; }
    // A snooze or the busy shield holds the playful arrivals back.
    static bool arrivalsHeld();
    // Whether due reminders must wait, and what becomes of a due one.
    static bool holdDeliveries();
    void deliverNote(const Reminder& reminder);
    // A due one with no arrival path left to show it: sealed as it would be,
    // else counted against the hourly limit.
    static void deliverUnshown(const Reminder& reminder);

    // The partner simulator's actions, arriving here as the partner's own
    // events would. Builds a new bag on every read.
    PartnerActions partnerActions();

  private:
    SceneDirector& director_;
    KindReceivers receivers_;
    ArrivalGate arrivalGate_{receivers_};
    // The events held back while the user is snoozed or busy.
    QList<CloudEvent> deferred_;
    // Those of them the gate found a flood as they arrived, by event id.
    QSet<qint64> deferredFloods_;
    std::optional<double> shieldAskedAt_;
    bool shieldAnswer_ = false;
    Timer housekeepingTimer_;

    // Shield::isActive(), asked at most every 5 s.
    bool shieldActiveLately();
    // arrivalsHeld(), with the busy shield asked at most every 5 s.
    bool arrivalsHeldLately();
    // The held-back events, in their order, with the verdicts they were given.
    void replayHeldBack();
    // Hands the held-back events to the data writer.
    void storeDeferredNow();
};
