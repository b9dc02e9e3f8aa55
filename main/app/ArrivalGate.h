#pragma once

#include "cloud/CloudCore.h"
#include "cloud/KindReceivers.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Judges the partner's events by the partner's own pace, never by when they
// reach this computer: a catch-up after a closed lid or an outage brings
// rows bunched, yet each was sent at its own time. A row keeps its pace when
// it was stamped by the server at least its kind's send gate after the last
// one that kept it; it plays. A row sent faster than any program of ours
// could is a flood: what it carries is kept without its scene (the note,
// the gift, the clip) and a row that carries nothing is dropped, its scene
// already playing. Events without a server stamp (the partner simulator's)
// are judged by their arrival. Kinds that come in runs (the shared list's
// entries) are handed over as one run once the partner has paused or the run
// has gathered for long enough. Other kinds pass at once. What passes goes
// to its kind's receiver.
class ArrivalGate {
  public:
    // A run closes this long after its last event...
    static constexpr double kRunPause = 2;
    // ...or this long after its first, while they keep coming.
    static constexpr double kRunLongest = 10;
    // The server stamps a row as it is written, a moment after the sender's
    // gate let it through, so two paced rows may stand this much closer.
    static constexpr double kStampSlack = 1;

    enum class Verdict { paced, flood };

    // Hands what passes to `receivers`, which outlive the gate: an event
    // that keeps its pace is played, one of a flood kept without its scene,
    // and a closed run played whole, in arrival order. A kind whose receiver
    // plays runs comes in runs.
    explicit ArrivalGate(const KindReceivers& receivers);
    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;

    // Judges an event and passes it on; one of a kind that comes in runs is
    // first taken in by its receiver, and only what plays it waits.
    void arrive(const CloudEvent& event);
    // Judges an event once, as it arrives; an event held back and replayed
    // later passes with the verdict it was given then.
    Verdict judge(const CloudEvent& event);
    void pass(const CloudEvent& event, Verdict verdict);

    // Events kept back now: those of the open runs.
    int waiting() const;

  private:
    struct Pace {
        double last = 0;  // when the last paced one was sent, on `stamped`'s clock
        bool stamped = false;
    };
    struct Run {
        QList<CloudEvent> events;
        double first = 0, last = 0;  // uptimes
        double closes() const;
    };
    void scheduleRunCheck(EventKind kind);
    const KindReceiver* receiver(EventKind kind) const;
    bool comesInRuns(EventKind kind) const;

    const KindReceivers& receivers_;

    QHash<QString, Pace> paces_;  // by send gate key
    QMap<EventKind, Run> runs_;   // by kind, while open
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
