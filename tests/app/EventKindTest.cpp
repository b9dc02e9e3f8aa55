/*
 * Holds the table of event kinds against the code that relies on it: the kinds played on arrival,
 * the kinds sent by name and the kinds kept in the history. The checks on names, receivers,
 * history and cool-downs walk every row, so a new row falls under them without a change here. The
 * lists of sent and of held-back kinds are written out by hand and have to be kept in step with
 * the code.
 */
#include "app/AppDelegate.h"
#include "moments/MomentKinds.h"
#include "notes/OutItem.h"
#include "platform/EventKind.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(EventKinds, WireNamesAndKindsAreDeclaredOnce) {
    QSet<QString> wires;
    QSet<int> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        EXPECT_FALSE(r.wire.isEmpty());
        EXPECT_FALSE(wires.contains(r.wire)) << r.wire.toStdString() << " twice";
        EXPECT_FALSE(kinds.contains(int(r.kind))) << r.wire.toStdString() << " twice";
        wires.insert(r.wire);
        kinds.insert(int(r.kind));
        // The addresses are compared: find must hand out the table's own row, not a copy of it.
        ASSERT_EQ(EventKinds::find(r.wire), &r);
        EXPECT_EQ(EventKinds::wire(r.kind), r.wire);
    }
    // The look-up minds upper and lower case, and an empty name finds no row instead of some
    // default.
    EXPECT_EQ(EventKinds::find("Heart"), nullptr);
    EXPECT_EQ(EventKinds::find(""), nullptr);
}

TEST(EventKinds, EveryPlayedKindHasAReceiverOnceLaunchIsWired) {
    // "-test" keeps the first-run check away.
    const AppDelegate delegate({"zinvo", "--cloud-test"});
    const QList<EventKind> played = delegate.arrivals().playedKinds();
    // This loop catches a receiver for a kind that the table does not mark as played; the next one
    // catches a played row that nobody receives.
    for (EventKind kind : played) {
        EXPECT_EQ(EventKinds::info(kind).received, EventKindInfo::Received::played)
            << EventKinds::wire(kind).toStdString() << " is played but not a played row";
    }
    for (const EventKindInfo& r : EventKinds::all()) {
        if (r.received != EventKindInfo::Received::played) continue;
        EXPECT_TRUE(played.contains(r.kind)) << r.wire.toStdString() << " has no receiver";
    }
}

TEST(EventKinds, EachKindSentByNameIsAGatedHistoryKind) {
    const QList<EventKind> sent = MomentKinds::sentKinds();
    using K = EventKind;
    // The order counts in this comparison, so a kind added to sentKinds() has to be added here at
    // the same place.
    EXPECT_EQ(sent, (QList<EventKind>{K::heart, K::missYou, K::goodnight, K::knock, K::peek,
                                      K::window, K::notch, K::onMyWay}));
    for (EventKind kind : sent) {
        const EventKindInfo& r = EventKinds::info(kind);
        EXPECT_EQ(r.sent, EventKindInfo::Sent::history) << r.wire.toStdString();
        EXPECT_TRUE(r.coolDown) << r.wire.toStdString() << " is sent ungated";
    }
}

TEST(EventKinds, EveryHistoryKindIsARowAndTheReverse) {
    for (const EventKindInfo& r : EventKinds::all()) {
        // A recorded kind is stored under its history name and read back as itself.
        const QJsonObject stored = OutItem{.kind = r.kind}.toJson();
        // A row without a history name is expected to store an empty kind, and reading that back
        // must give no item at all.
        EXPECT_EQ(stored["kind"], r.history.value_or(QString())) << r.wire.toStdString();
        const std::optional<OutItem> read = OutItem::fromJson(stored);
        EXPECT_EQ(read.has_value(), r.history.has_value()) << r.wire.toStdString();
        if (read) {
            EXPECT_EQ(read->kind, r.kind) << r.wire.toStdString();
        }
        // A kind sent as history needs a history name; a name without such sending is allowed.
        if (r.sent == EventKindInfo::Sent::history) {
            EXPECT_TRUE(r.history) << r.wire.toStdString();
        }
    }
}

TEST(EventKinds, HeldBackAndGatedKinds) {
    QStringList held;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (r.heldBack) held << r.wire;
        if (r.coolDown) {
            EXPECT_GT(r.coolDownSeconds, 0) << r.wire.toStdString();
        }
    }
    // Sorted first, so the order of the table's rows does not matter here.
    held.sort();
    EXPECT_EQ(held, QStringList({"clip", "goodnight", "heart", "knock", "missYou", "notch",
                                 "onMyWay", "peek", "surprise", "window"}));
    EXPECT_FALSE(EventKinds::heldBack("note"));
    EXPECT_FALSE(EventKinds::heldBack("unknown"));
}
