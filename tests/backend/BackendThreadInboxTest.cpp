#include "ThreadInbox.h"

#include "support/LocalBackend.h"

#include <QEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts the events an object is sent.
struct EventCount : QObject {
    int events = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++events;
        return false;
    }
};

}  // namespace

// Work from several threads runs once each, on the inbox's thread, in the
// order each thread posted it; a burst posted before the thread comes round
// is run from one event.
TEST(BackendThreadInbox, RunsWorkInOrderOnItsThreadAndABurstFromOneEvent) {
    ThreadInbox inbox;
    EventCount count;
    inbox.installEventFilter(&count);
    constexpr int kPosters = 3, kEach = 2000;
    std::vector<std::vector<int>> ran(kPosters);
    int elsewhere = 0;
    std::vector<std::unique_ptr<QThread>> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back(QThread::create([&, p] {
            for (int i = 0; i < kEach; ++i) {
                inbox.post([&, p, i] {
                    if (QThread::currentThread() != inbox.thread()) ++elsewhere;
                    ran[p].push_back(i);
                });
            }
        }));
        posters.back()->start();
    }
    for (auto& poster : posters) poster->wait();
    ASSERT_TRUE(waitUntil(
        [&] {
            size_t total = 0;
            for (const auto& list : ran) total += list.size();
            return total == size_t(kPosters * kEach);
        },
        5000));
    for (int p = 0; p < kPosters; ++p) {
        ASSERT_EQ(ran[p].size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(ran[p][i], i) << "poster " << p;
    }
    EXPECT_EQ(elsewhere, 0);
    // Everything was posted before this thread came round to any of it.
    EXPECT_EQ(count.events, 1);

    inbox.post([&] { ran[0].push_back(-1); });
    EXPECT_TRUE(waitUntil([&] { return ran[0].back() == -1; }, 2000));
    EXPECT_EQ(count.events, 2);
}
