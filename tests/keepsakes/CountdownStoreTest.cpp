#include "keepsakes/CountdownStore.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Virtual time starts on Monday 2 March 2026 at 13:00 in the test time zone.
CountdownState inDays(int days, const QString& title = "Tatil") {
    return CountdownState{Countdown{RunLoop::now().addDays(days), title}};
}

}  // namespace

TEST(CountdownStore, ApplyRemoteAnswersWhetherANewCountdownArrived) {
    VirtualTime vt;
    const CountdownState none;
    struct Row {
        const char* name;
        CountdownState current, incoming;
        bool result;
        bool stored;
    } rows[] = {
        {"none over none", none, none, false, false},
        {"same date and title", inDays(3), inDays(3), false, false},
        {"only the title changed", inDays(3), inDays(3, "Deniz"), true, true},
        {"a countdown over none", none, inDays(3), true, true},
        {"none over a countdown", inDays(3), none, false, true},
    };
    for (const Row& row : rows) {
        CountdownStore store;
        store.applyRemote(row.current);
        int localChanges = 0;
        store.onLocalChange = [&] { ++localChanges; };
        QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);

        EXPECT_EQ(store.applyRemote(row.incoming), row.result) << row.name;
        EXPECT_EQ(store.state(), row.incoming) << row.name;
        EXPECT_EQ(changed.count(), row.stored ? 1 : 0) << row.name;
        EXPECT_EQ(localChanges, 0) << row.name;
    }
}

TEST(CountdownStore, LabelCountsCalendarDays) {
    VirtualTime vt;
    const QDateTime now = RunLoop::now();
    struct Row {
        QDateTime date;
        QString title;
        std::optional<QString> label;
    } rows[] = {
        {now.addSecs(-3600), "Tatil", "Bugün görüşüyorsunuz! 🎉"},  // earlier today
        {now.addDays(1).addSecs(6 * 3600), "Tatil", "Yarın görüşüyorsunuz 💕"},
        {now.addDays(5), "", "Görüşmeye · 5 gün"},
        {now.addDays(12), "Deniz", "Deniz · 12 gün"},
        {now.addDays(-1), "Tatil", std::nullopt},
    };
    CountdownStore store;
    for (const Row& row : rows) {
        store.applyRemote(CountdownState{Countdown{row.date, row.title}});
        EXPECT_EQ(store.label(), row.label) << row.title.toStdString();
    }
    store.applyRemote({});
    EXPECT_EQ(store.label(), std::nullopt);
}

TEST(CountdownStore, CelebratesOncePerMeetingDayAndSetCallsTheLocalHook) {
    VirtualTime vt;
    CountdownStore store;
    int localChanges = 0;
    store.onLocalChange = [&] { ++localChanges; };

    store.set(RunLoop::now().addDays(1), "  Tatil \n");
    EXPECT_EQ(store.countdown()->title, "Tatil");
    EXPECT_FALSE(store.takeCelebration());

    RunLoop::advance(24 * 3600);
    EXPECT_TRUE(store.takeCelebration());
    EXPECT_FALSE(store.takeCelebration());

    store.clear();
    EXPECT_EQ(localChanges, 2);
    EXPECT_FALSE(store.countdown());
}
