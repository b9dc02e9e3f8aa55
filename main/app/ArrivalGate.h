#pragma once

#include "cloud/CloudCore.h"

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
// has gathered for long enough. Other kinds pass at once.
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

    // Whether events of a kind come in runs; none, no kind does.
    std::function<bool(EventKind kind)> comesInRuns;
    // Told every event that keeps its pace, in the order they are let through.
    std::function<void(const CloudEvent&)> play;
    // Told every event of a flood: keeps what it carries without its scene.
    std::function<void(const CloudEvent&)> keep;
    // Told every closed run, of one kind, in arrival order.
    std::function<void(const QList<CloudEvent>&)> playRun;

    ArrivalGate();
    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;

    // Judges an event and passes it on.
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

    QHash<QString, Pace> paces_;  // by send gate key
    QMap<EventKind, Run> runs_;   // by kind, while open
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
