/*
 * Checks how arriving events are played, kept without their scene, or gathered into runs. The Gate
 * fixture puts an ArrivalGate on virtual time and gives it receivers that write down what reaches
 * them; a test feeds events at chosen seconds, advances the clock and compares the notes. Paced
 * kinds are judged by the distance between events, while kinds with a playRun receiver wait until
 * a pause or the longest run closes their batch. Expected times are built from the gate's own
 * constants, so they follow when those change.
 */
#include "app/ArrivalGate.h"
#include "platform/EventKind.h"
#include "platform/RunLoop.h"
#include "support/KindNamed.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// A gate on virtual time whose receivers note what it lets through: "kind text @ s".
struct Gate {
    // Members are initialised in this order: the virtual clock must exist before the gate and
    // before start is read. The receivers are filled in only after the gate is built on them, and
    // later replaced by onPlay() and onKeep().
    VirtualTime vt;
    KindReceivers receivers;
    ArrivalGate gate{receivers};
    double start = RunLoop::uptime();
    QStringList played;
    QList<QStringList> batches;  // texts of each run, "kind: 1 2" when kinds are kept
    QList<double> batchTimes;
    bool withKinds = false;

    // Rounded to milliseconds, so that sums of fractions can be compared exactly with the expected
    // times.
    double elapsed() const { return std::round((RunLoop::uptime() - start) * 1000) / 1000; }

    // Every kind has a receiver; the shared list's entries come in runs, as
    // their receiver plays them.
    explicit Gate(QStringList inRuns = {"list"}) {
        for (const EventKindInfo& r : EventKinds::all()) {
            if (!inRuns.contains(r.wire)) {
                // The receivers capture this, so a Gate must stay where it was built and not be
                // copied or moved.
                receivers[r.kind] = {.play = [this](const CloudEvent& e) {
                    played << QString("%1 %2 @ %3")
                                  .arg(EventKinds::wire(e.kind), e.payload.text.value_or(""))
                                  .arg(elapsed());
                }};
                continue;
            }
            receivers[r.kind] = {.playRun = [this](const QList<CloudEvent>& batch) {
                QStringList texts;
                for (const CloudEvent& e : batch) texts << e.payload.text.value_or("");
                // With kinds kept, a batch becomes a single string, such as "list: 1 2", instead
                // of one string for each text.
                if (withKinds)
                    texts =
                        QStringList{EventKinds::wire(batch.first().kind) + ": " + texts.join(' ')};
                batches << texts;
                batchTimes << elapsed();
            }};
        }
    }
    // What every kind that does not come in runs does when it plays, or when
    // a flood keeps it without its scene.
    void onPlay(const std::function<void(const CloudEvent&)>& play) {
        // Kinds that come in runs are passed over, so their batches are still recorded.
        for (auto& [kind, r] : receivers)
            if (!r.playRun) r.play = play;
    }
    void onKeep(const std::function<void(const CloudEvent&)>& keep) {
        for (auto& [kind, r] : receivers)
            if (!r.playRun) r.keep = keep;
    }
    // Arrivals at the given seconds from the start, their texts counting up from 1.
    void arrive(const QString& kind, const QList<double>& at) {
        int n = 0;
        for (double t : at) {
            // The times count from start, not from the previous arrival: for {0, 1.5} the clock
            // advances by 0 and then by 1.5. They must therefore not decrease, also from one call
            // to the next on the same Gate.
            RunLoop::advance(start + t - RunLoop::uptime());
            gate.arrive(
                CloudEvent{.kind = kindNamed(kind), .payload = {.text = QString::number(++n)}});
        }
    }
};

QList<double> every(double step, int count, double from = 0) {
    QList<double> times;
    for (int i = 0; i < count; ++i) times << from + step * i;
    return times;
}

}  // namespace

TEST(ArrivalGate, JudgesEachRowByTheSendersPaceNotByWhenItArrives) {
    const double gap = EventKinds::info(EventKind::knock).coolDownSeconds;
    const double slack = ArrivalGate::kStampSlack;
    struct Row {
        const char* name;
        QList<std::optional<double>> sent;  // server stamps, seconds; none: unstamped
        QList<double> at;                   // arrivals here
        QStringList played, kept;           // texts, in order
    };
    auto stamps = [](QList<double> s) {
        QList<std::optional<double>> out;
        for (double v : s) out << v;
        return out;
    };
    const QList<std::optional<double>> unstamped{std::nullopt, std::nullopt, std::nullopt};
    // In the catch-up row the three events arrive together at 600 s but were sent gap + 2 apart,
    // so they all play. In the flood row they are 0.5 s apart on both clocks, so the first plays
    // and the others are kept. In the row after it the fourth plays again, sent gap + 1 after the
    // first.
    const Row rows[] = {
        {"paced rows as they are sent",
         stamps({0, gap + 2, 2 * gap + 4}),
         {0, gap + 2, 2 * gap + 4},
         {"1", "2", "3"},
         {}},
        {"paced rows bunched by a catch-up",
         stamps({0, gap + 2, 2 * gap + 4}),
         {600, 600, 600},
         {"1", "2", "3"},
         {}},
        {"stamps a little closer than the gate",
         stamps({0, gap - slack, 2 * (gap - slack)}),
         {1, 1, 1},
         {"1", "2", "3"},
         {}},
        {"a flood keeps its content",
         stamps({0, 0.5, 1, 1.5}),
         {0, 0.5, 1, 1.5},
         {"1"},
         {"2", "3", "4"}},
        {"a flood, then the pace again",
         stamps({0, 1, 2, gap + 1}),
         {0, 1, 2, gap + 1},
         {"1", "4"},
         {"2", "3"}},
        {"unstamped rows are judged on arrival", unstamped, {0, 1, gap + 1}, {"1", "3"}, {"2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Gate g;
        QStringList played, kept;
        g.onPlay([&](const CloudEvent& e) { played << *e.payload.text; });
        g.onKeep([&](const CloudEvent& e) { kept << *e.payload.text; });
        const QDateTime epoch = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        for (int i = 0; i < row.at.size(); ++i) {
            RunLoop::advance(g.start + row.at[i] - RunLoop::uptime());
            CloudEvent e{.kind = EventKind::knock, .payload = {.text = QString::number(i + 1)}};
            // Without a stamp sentAt stays unset, and the gate falls back on the time of arrival.
            if (row.sent[i]) e.sentAt = epoch.addMSecs(qint64(*row.sent[i] * 1000));
            g.gate.arrive(e);
        }
        EXPECT_EQ(played, row.played);
        EXPECT_EQ(kept, row.kept);
        // Whether played or kept, a knock is dealt with on arrival and does not wait.
        EXPECT_EQ(g.gate.waiting(), 0);
    }
}

TEST(ArrivalGate, KindsArePacedApartUngatedKindsPassAndAVerdictHoldsWhenPassedLater) {
    Gate g;
    QStringList kept;
    g.onKeep([&](const CloudEvent& e) { kept << EventKinds::wire(e.kind); });
    // Six kinds arrive 25 times each, from 0 to 0.48 s. Of the two paced ones, heart and knock,
    // one event plays and 24 are kept; the other kinds play 25 times.
    for (double t : every(0.02, 25)) {
        for (EventKind kind : {EventKind::heart, EventKind::knock, EventKind::clip, EventKind::note,
                               EventKind::sync, EventKind::liked}) {
            RunLoop::advance(g.start + t - RunLoop::uptime());
            g.gate.arrive(CloudEvent{.kind = kind, .payload = {.text = "x"}});
        }
    }
    auto count = [&](const QString& prefix) {
        // The trailing space keeps a kind from also counting another whose name begins with it.
        return int(g.played.filter(QRegularExpression("^" + prefix + " ")).size());
    };
    EXPECT_EQ(count("heart"), 1);
    EXPECT_EQ(count("knock"), 1);
    for (const char* kind : {"clip", "note", "sync", "liked"}) EXPECT_EQ(count(kind), 25) << kind;
    EXPECT_EQ(kept.count("heart"), 24);
    EXPECT_EQ(kept.count("knock"), 24);
    EXPECT_EQ(g.gate.waiting(), 0);

    // A held-back event passes later with the verdict it was given on arrival.
    const CloudEvent heart{.kind = EventKind::heart, .payload = {.text = "late"}};
    // judge() only gives the verdict; nothing is played or kept until pass() is called with it.
    // After the minute's wait the event is still treated as part of the flood, so the kept hearts
    // go from 24 to 25 and the played ones stay at 1.
    const ArrivalGate::Verdict verdict = g.gate.judge(heart);
    EXPECT_EQ(verdict, ArrivalGate::Verdict::flood);
    RunLoop::advance(60);
    g.gate.pass(heart, verdict);
    EXPECT_EQ(count("heart"), 1);
    EXPECT_EQ(kept.count("heart"), 25);
}

TEST(ArrivalGate, ListEntriesArrivingTogetherMakeOneBatch) {
    const double pause = ArrivalGate::kRunPause, longest = ArrivalGate::kRunLongest;
    struct Row {
        const char* name;
        QList<double> at;
        QList<int> sizes;
        QList<double> closed;
    };
    // A run closes one pause after its last entry, but no later than the longest time after its
    // first. With entries at 0, 1 and pause + 2, the first run closes at 1 + pause and the second
    // at 2 * pause + 2. In the trickle the eleventh entry comes just as the first run closes, and
    // starts the next.
    const Row rows[] = {
        {"one entry", {0}, {1}, {pause}},
        {"two hundred within ten seconds", every(longest / 200, 200), {200}, {longest}},
        {"a pause splits them", {0, 1, 1 + pause + 1}, {2, 1}, {1 + pause, 2 * pause + 2}},
        {"a steady trickle closes at the longest",
         every(longest / 10, 30),
         {10, 10, 10},
         {longest, 2 * longest, 3 * longest}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Gate g;
        g.arrive("list", row.at);
        // Runs close on the clock, so time must pass after the last entry before its batch
        // appears.
        RunLoop::advance(2 * longest);
        QList<int> sizes;
        for (const QStringList& batch : g.batches) sizes << int(batch.size());
        EXPECT_EQ(sizes, row.sizes);
        EXPECT_EQ(g.batchTimes, row.closed);
        EXPECT_TRUE(g.played.isEmpty());
        EXPECT_EQ(g.gate.waiting(), 0);
        // Every entry comes out once, in arrival order.
        QStringList all;
        for (const QStringList& batch : g.batches) all += batch;
        EXPECT_EQ(all.size(), row.at.size());
        if (!all.isEmpty()) {
            EXPECT_EQ(all.first(), "1");
        }
        if (!all.isEmpty()) {
            EXPECT_EQ(all.last(), QString::number(row.at.size()));
        }
    }
}

TEST(ArrivalGate, EachKindThatComesInRunsGathersItsOwnRunAndOnlyThoseWait) {
    const double pause = ArrivalGate::kRunPause;
    Gate g({"list", "sync"});
    g.withKinds = true;
    g.arrive("list", {0, 1});
    g.arrive("sync", {1.5});
    g.arrive("note", {1.6});
    // The two list entries and the sync are waiting; the note has already been played.
    EXPECT_EQ(g.gate.waiting(), 3);
    RunLoop::advance(2 * ArrivalGate::kRunLongest);
    // The list run closes first, as its last entry came at 1 s and the sync at 1.5 s. The note
    // between them delays neither run.
    EXPECT_EQ(g.batches, (QList<QStringList>{{"list: 1 2"}, {"sync: 1"}}));
    EXPECT_EQ(g.batchTimes, (QList<double>{1 + pause, 1.5 + pause}));
    EXPECT_EQ(g.played, QStringList{"note 1 @ 1.6"});
    EXPECT_EQ(g.gate.waiting(), 0);
}
