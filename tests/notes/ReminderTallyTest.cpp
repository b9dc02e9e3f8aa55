/*
 * Takes one ReminderStore through a chain of changes and, after each, compares the running counts
 * of two ReminderTally objects with a fresh walk over the list. One tally counts delivered partner
 * letters still open, the other counts every item, so a change that either fails to notice shows
 * up as a difference. The steps share the store and the virtual clock, so their order matters:
 * later ones work on items and on the time that earlier ones left behind.
 */
#include "notes/ReminderStore.h"
#include "notes/ReminderTally.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

int recount(const ReminderStore& store, const ReminderTally::Test& test) {
    int n = 0;
    for (const Reminder& r : store.items()) n += test(r) ? 1 : 0;
    return n;
}

// The seconds become whole milliseconds because addMSecs takes an integer; anything finer is cut
// off.
Reminder dueIn(Reminder::Kind kind, double seconds) {
    return Reminder{.kind = kind, .due = RunLoop::now().addMSecs(qint64(seconds * 1000))};
}

}  // namespace

// Every way the store changes its items, each followed by the counts kept
// from the changes and a walk over the list: they must agree.
TEST(ReminderTally, CountsEveryChangeAsARecountWould) {
    VirtualTime vt;
    ReminderStore store;
    store.useTestStore();
    store.start();
    const ReminderTally::Test openPartner = [](const Reminder& r) {
        return r.kind == Reminder::Kind::partner && r.delivered && !r.done;
    };
    const ReminderTally::Test every = [](const Reminder&) { return true; };
    ReminderTally open(store, openPartner), all(store, every);

    const Reminder first = dueIn(Reminder::Kind::partner, 0);
    const Reminder repeating{
        .kind = Reminder::Kind::partner, .due = RunLoop::now(), .repeatDaily = true};
    // The dates are fixed here, before the steps run. When this one is added, the clock has moved
    // on 86,403 seconds, so both its due time and its expiry have already passed.
    const Reminder expiring{.kind = Reminder::Kind::partner,
                            .due = RunLoop::now(),
                            .expires = RunLoop::now().addSecs(30)};
    const Reminder notice = dueIn(Reminder::Kind::calendar, 0);
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"added, not yet delivered",
         [&] { store.add(first), store.add(dueIn(Reminder::Kind::mine, 0)); }},
        {"delivered by the check", [&] { RunLoop::advance(1); }},
        {"a repeating one delivered, its next one added",
         [&] { store.add(repeating), RunLoop::advance(1); }},
        {"the next occurrence closes the one before", [&] { RunLoop::advance(24 * 3600 + 1); }},
        {"marked done", [&] { store.markDone(first.id); }},
        {"edited back open", [&] { store.update(first.id, [](Reminder& r) { r.done = false; }); }},
        {"an edit that changes nothing counted", [&] { store.update(first.id, [](Reminder&) {}); }},
        {"expired by the check", [&] { store.add(expiring), RunLoop::advance(31); }},
        {"removed", [&] { store.remove(first.id); }},
        {"a finished notice purged a week on",
         [&] {
             // The eight days are counted from markDone, which puts the finish more than a week
             // back when the last check runs.
             store.add(notice), RunLoop::advance(1), store.markDone(notice.id),
                 RunLoop::advance(8 * 24 * 3600);
         }},
        {"loaded anew from a file another run wrote",
         [&] {
             QList<Reminder> written;
             for (int i = 0; i < 3; ++i) {
                 Reminder r = dueIn(Reminder::Kind::partner, 0);
                 r.delivered = true;
                 written << r;
             }
             // Writes still waiting go out first, so that none can land later on top of the file
             // written here.
             DataFile::flush();
             DataFile::write(store.filePath(), Json::serialize(Reminder::toJson(written)));
             store.start();
         }},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(open.count(), recount(store, openPartner)) << step.name;
        EXPECT_EQ(all.count(), recount(store, every)) << step.name;
    }
    // The three delivered, open letters replaced the whole list, so nothing counted before the
    // reload may remain.
    EXPECT_EQ(open.count(), 3) << "the file's letters";

    // Another test counts the list afresh.
    open.retest(every);
    EXPECT_EQ(open.count(), all.count());
}
