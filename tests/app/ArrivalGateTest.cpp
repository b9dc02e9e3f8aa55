#include "app/ArrivalGate.h"
#include "platform/EventKind.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A gate on virtual time that notes what it lets through: "kind text @ s".
struct Gate {
    VirtualTime vt;
    ArrivalGate gate;
    double start = RunLoop::uptime();
    QStringList played;
    QList<QStringList> batches;  // texts of each run, "kind: 1 2" when kinds are kept
    QList<double> batchTimes;
    bool withKinds = false;

    double elapsed() const { return std::round((RunLoop::uptime() - start) * 1000) / 1000; }

    // The shared list's entries come in runs, as their receiver plays them.
    explicit Gate(QStringList inRuns = {"list"}) {
        gate.comesInRuns = [inRuns](const QString& kind) { return inRuns.contains(kind); };
        gate.play = [this](const CloudEvent& e) {
            played << QString("%1 %2 @ %3").arg(e.kind, e.payload.text.value_or("")).arg(elapsed());
        };
        gate.playRun = [this](const QList<CloudEvent>& batch) {
            QStringList texts;
            for (const CloudEvent& e : batch) texts << e.payload.text.value_or("");
            if (withKinds) texts = QStringList{batch.first().kind + ": " + texts.join(' ')};
            batches << texts;
            batchTimes << elapsed();
        };
    }
    // Arrivals at the given seconds from the start, their texts counting up from 1.
    void arrive(const QString& kind, const QList<double>& at) {
        int n = 0;
        for (double t : at) {
            RunLoop::advance(start + t - RunLoop::uptime());
            gate.arrive(CloudEvent{.kind = kind, .payload = {.text = QString::number(++n)}});
        }
    }
};

QList<double> every(double step, int count, double from = 0) {
    QList<double> times;
    for (int i = 0; i < count; ++i) times << from + step * i;
    return times;
}

}  // namespace

TEST(ArrivalGate, EachGatedKindPlaysOncePerItsSendGateAndTheNewestWaitingStandsForTheRest) {
    for (const EventKindInfo& info : EventKinds::all()) {
        if (!info.coolDown) continue;
        SCOPED_TRACE(info.wire.toStdString());
        const double gap = info.coolDownSeconds;
        Gate g;
        // A flood of 50 within the first half of the gate, then one more
        // after the second opening has passed.
        g.arrive(info.wire, every(gap / 100, 50));
        RunLoop::advance(2 * gap + 1);
        g.arrive(info.wire, {3 * gap});
        EXPECT_EQ(g.played, (QStringList{QString("%1 1 @ 0").arg(info.wire),
                                         QString("%1 50 @ %2").arg(info.wire).arg(gap),
                                         QString("%1 1 @ %2").arg(info.wire).arg(3 * gap)}));
        EXPECT_EQ(g.gate.waiting(), 0);
    }
}

TEST(ArrivalGate, KindsAreGatedApartAndUngatedKindsPassAtOnce) {
    Gate g;
    const double heart = EventKinds::info(EventKind::heart).coolDownSeconds;
    for (double t : every(0.02, 25)) {
        for (EventKind kind : {EventKind::heart, EventKind::knock, EventKind::clip, EventKind::note,
                               EventKind::sync, EventKind::liked}) {
            RunLoop::advance(g.start + t - RunLoop::uptime());
            g.gate.arrive(CloudEvent{.kind = EventKinds::wire(kind), .payload = {.text = "x"}});
        }
    }
    auto count = [&](const QString& prefix) {
        return int(g.played.filter(QRegularExpression("^" + prefix + " ")).size());
    };
    EXPECT_EQ(count("heart"), 1);
    EXPECT_EQ(count("knock"), 1);
    for (const char* kind : {"clip", "note", "sync", "liked"}) EXPECT_EQ(count(kind), 25) << kind;
    EXPECT_EQ(g.gate.waiting(), 2);
    RunLoop::advance(heart);
    EXPECT_EQ(count("heart"), 2);
    EXPECT_EQ(count("knock"), 1);
    RunLoop::advance(EventKinds::info(EventKind::knock).coolDownSeconds);
    EXPECT_EQ(count("knock"), 2);
    EXPECT_EQ(g.gate.waiting(), 0);
}

TEST(ArrivalGate, ListEntriesArrivingTogetherMakeOneBatch) {
    const double pause = ArrivalGate::kRunPause, longest = ArrivalGate::kRunLongest;
    struct Row {
        const char* name;
        QList<double> at;
        QList<int> sizes;
        QList<double> closed;
    };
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
    EXPECT_EQ(g.gate.waiting(), 3);
    RunLoop::advance(2 * ArrivalGate::kRunLongest);
    EXPECT_EQ(g.batches, (QList<QStringList>{{"list: 1 2"}, {"sync: 1"}}));
    EXPECT_EQ(g.batchTimes, (QList<double>{1 + pause, 1.5 + pause}));
    EXPECT_EQ(g.played, QStringList{"note 1 @ 1.6"});
    EXPECT_EQ(g.gate.waiting(), 0);
}
