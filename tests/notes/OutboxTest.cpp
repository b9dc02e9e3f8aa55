/*
 * Checks the history of what the user sent: how items are recorded, capped, saved, reacted to and
 * read back, and which of their fields go to the partner. Sending puts the item in the history and
 * hands its payload to a cloud client, while record() only keeps it. The fixture gives each test
 * its own Outbox over an emptied settings key, with an offline client whose queue shows what was
 * handed over. The OutItem tests at the end need no store and check titles, JSON and payloads
 * directly. The history runs newest first and the queue oldest first, so the same item sits at
 * opposite ends of the two.
 */
#include "notes/Outbox.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/SendClients.h"
#include "support/TestEnv.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Kind = EventKind;

// Reads the saved history straight from the settings, past the Outbox in memory. Missing or
// unparsable data gives an empty array.
QJsonArray stored() {
    return Json::parse(Settings::bytes("outbox")).value_or(QJsonValue()).toArray();
}

class OutboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the Outbox is made, because a new one takes up whatever history is
        // stored.
        Settings::remove("outbox");
        outbox = std::make_unique<Outbox>();
    }
    void TearDown() override { Settings::remove("outbox"); }

    // Sends on a client that keeps what it is given (a pair known, no backend).
    void send(OutItem item) { outbox->send(cloud, std::move(item)); }
    // What reached the client, oldest first.
    const QList<CoupleCloud::Pending>& sent() const { return cloud.queue(); }

    VirtualTime clock;
    std::unique_ptr<Outbox> outbox;
    SendClients clients;
    // Bound to a client that belongs to clients, so it has to be declared after it: members are
    // initialised in the order of their declaration.
    CoupleCloud& cloud = clients.offline(true);
};

}  // namespace

// With items 0 to 60 sent, the history holds "not 60" down to "not 1" and has dropped "not 0". The
// cap trims the history only; the client still got 61.
TEST_F(OutboxTest, KeepsTheNewestSixtyFirstAndSendsEachOnceSaved) {
    for (int i = 0; i < 61; ++i) {
        send({.kind = Kind::note, .text = QString("not %1").arg(i)});
        // Moves the clock so that the items get different dates, which the comparison of first and
        // last below relies on.
        RunLoop::advance(1);
    }
    ASSERT_EQ(outbox->items().size(), 60);
    EXPECT_EQ(outbox->items().first().text, "not 60");
    EXPECT_EQ(outbox->items().last().text, "not 1");  // the oldest one went
    EXPECT_GT(outbox->items().first().date, outbox->items().last().date);

    ASSERT_EQ(sent().size(), 61);
    EXPECT_EQ(sent().last().kind, "note");
    // The payload is built from the item as recorded, so the history and the partner have the same
    // content.
    EXPECT_EQ(sent().last().payload, outbox->items().first().payload());

    const QJsonArray saved = stored();
    ASSERT_EQ(saved.size(), 60);
    EXPECT_EQ(saved[0].toObject()["text"], "not 60");
    // A history read back is the same history.
    EXPECT_EQ(Outbox().items(), outbox->items());

    // A send the client refuses (no pair to send to) still leaves the item
    // here, saved; an item recorded alone is never sent.
    CoupleCloud& unpaired = clients.offline(false);
    // Another client is used here, so the first one's queue must still stand at 61 at the end.
    EXPECT_EQ(outbox->send(unpaired, {.kind = Kind::heart}), SendOutcome::notPaired());
    EXPECT_EQ(unpaired.pendingCount(), 0);
    EXPECT_EQ(stored()[0].toObject()["kind"], "heart");
    outbox->record({.kind = Kind::peek});
    EXPECT_EQ(stored()[0].toObject()["kind"], "peek");
    EXPECT_EQ(sent().size(), 61);
}

TEST_F(OutboxTest, TrimsTextAndDropsEmptyTextOrStrokesButStillSends) {
    const Stroke stroke{.points = {{1, 2}, {3, 4}}, .times = {0, 0.1}};
    send({.kind = Kind::note,
          .text = "  merhaba \n",
          .strokes = QList<Stroke>{stroke},
          .canvas = QSizeF(300, 200)});
    // Blank text and an empty stroke list both become unset fields. The note still goes out with
    // nothing in it: refusing an empty letter is not the history's task.
    send({.kind = Kind::note, .text = "   ", .strokes = QList<Stroke>{}});
    send({.kind = Kind::onMyWay, .minutes = 12.7});

    ASSERT_EQ(sent().size(), 3);
    EXPECT_EQ(sent()[0].payload.text, "merhaba");
    EXPECT_EQ(sent()[0].payload.strokes, QList<Stroke>{stroke});
    EXPECT_EQ(sent()[0].payload.canvas, QSizeF(300, 200));
    EXPECT_FALSE(sent()[1].payload.text);
    EXPECT_FALSE(sent()[1].payload.strokes);
    // The minutes travel unrounded; only the title cuts them to a whole number.
    EXPECT_EQ(sent()[2].payload.minutes, 12.7);

    const QJsonArray saved = stored();
    ASSERT_EQ(saved.size(), 3);
    // An unset field is left out of the JSON instead of being stored as null or empty. Index 1 is
    // the blank note in both lists, as it is the middle one of three.
    EXPECT_FALSE(saved[1].toObject().contains("text"));
    EXPECT_FALSE(saved[1].toObject().contains("strokes"));
    EXPECT_FALSE(saved[1].toObject().contains("reaction"));
    // Index 2 is the oldest item, the first one sent. The canvas is stored as an array of width
    // and height.
    EXPECT_EQ(saved[2].toObject()["canvas"], (QJsonArray{300, 200}));
    EXPECT_EQ(saved[2].toObject()["kind"], "note");
}

TEST_F(OutboxTest, WaitingCountsReactableItemsUntilTheyGetAReaction) {
    // Of these five items the heart and the like cannot get a reaction, so three are left waiting.
    // The surprise is only recorded, which is why four sends are counted further down.
    send({.kind = Kind::note, .text = "not"});
    send({.kind = Kind::knock});
    send({.kind = Kind::heart});
    send({.kind = Kind::liked, .text = "not"});
    outbox->record({.kind = Kind::surprise, .text = "hediye"});
    EXPECT_EQ(outbox->waiting(), 3);  // note, knock, surprise

    // The last item is the oldest one, the note sent first.
    const QUuid note = outbox->items().last().id;
    outbox->react(note, "😍");
    EXPECT_EQ(outbox->waiting(), 2);
    EXPECT_EQ(outbox->items().last().reaction, "😍");
    EXPECT_EQ(stored().last().toObject()["reaction"], "😍");
    outbox->react(note, "🥰");  // a later reaction replaces the first
    EXPECT_EQ(outbox->items().last().reaction, "🥰");

    // An id that is not in the history must leave the saved bytes exactly as they were.
    const QByteArray before = Settings::bytes("outbox");
    outbox->react(QUuid::createUuid(), "👍");
    EXPECT_EQ(Settings::bytes("outbox"), before);
    EXPECT_EQ(outbox->waiting(), 2);
    EXPECT_EQ(sent().size(), 4);  // reactions are never sent

    outbox->clear();
    EXPECT_TRUE(outbox->items().isEmpty());
    // Clearing saves an empty list and does not remove the key.
    EXPECT_EQ(Settings::bytes("outbox"), "[]");
    EXPECT_EQ(outbox->waiting(), 0);
}

TEST_F(OutboxTest, AnUnreadableElementIsSkippedAndTheRestKept) {
    send({.kind = Kind::heart});
    send({.kind = Kind::note, .text = "ikinci"});
    QJsonArray saved = stored();
    QJsonObject future = saved[0].toObject();
    future["kind"] = "hologram";  // a kind from a newer build
    QJsonObject damaged = saved[1].toObject();
    damaged.remove("date");
    // The good items stand at both ends with an unknown kind, a bare number and an item without a
    // date between them. A reader that stopped at the first bad element would lose the heart at
    // the end.
    saved = {saved[0], future, 7, damaged, saved[1]};
    Settings::set("outbox", Json::serialize(saved));

    Outbox reloaded;
    ASSERT_EQ(reloaded.items().size(), 2);
    EXPECT_EQ(reloaded.items()[0].text, "ikinci");
    EXPECT_EQ(reloaded.items()[1].kind, Kind::heart);
    reloaded.record({.kind = Kind::peek});
    // Two items were read and one was added. Saving writes only what was understood, so the three
    // unreadable elements are gone from the settings from here on.
    EXPECT_EQ(stored().size(), 3);

    // Data that is no list at all reads as an empty history.
    for (const QByteArray& data : {QByteArray("{\"a\":1}"), QByteArray("[1,"), QByteArray()}) {
        // The three inputs are valid JSON that is an object, a list cut short, and no data at all.
        Settings::set("outbox", data);
        EXPECT_TRUE(Outbox().items().isEmpty()) << data.constData();
    }
}

// The title shows whole minutes cut down, not rounded: 12.7 gives 12. Unset minutes give 0, and so
// does 1e300, which no integer type could hold. A like without a stored target is titled as a like
// of a note.
TEST(OutItem, TitlesAndReactableKinds) {
    const struct {
        OutItem item;
        QString title;
        bool canReact;
    } rows[] = {
        {{.kind = Kind::heart}, "❤️ Kalp gönderdin", false},
        {{.kind = Kind::note}, "💌 Not gönderdin", true},
        {{.kind = Kind::onMyWay, .minutes = 12.7}, "🏠 Yoldayım dedin · 12 dk", true},
        {{.kind = Kind::onMyWay}, "🏠 Yoldayım dedin · 0 dk", true},
        {{.kind = Kind::onMyWay, .minutes = 1e300}, "🏠 Yoldayım dedin · 0 dk", true},
        {{.kind = Kind::clip}, "✈️ Panondakini paylaştın", true},
        {{.kind = Kind::reply}, "✍️ Notuna cevap yazdın", true},
        {{.kind = Kind::liked}, "❤️ Notunu sevdin", false},
        {{.kind = Kind::liked, .of = OutItem::kLikedPhoto}, "❤️ Fotoğrafını sevdin", false},
        {{.kind = Kind::missYou}, "🥺 Özledim dedin", false},
        {{.kind = Kind::goodnight}, "🌙 İyi geceler dedin", false},
        {{.kind = Kind::knock}, "✊ Camına vurdun", true},
        {{.kind = Kind::peek}, "👀 Alttan baktın", false},
        {{.kind = Kind::window}, "🪟 Penceresinde oturdun", false},
        {{.kind = Kind::notch}, "👋 Notch'tan sarktın", false},
        {{.kind = Kind::surprise}, "🎁 Sürpriz gönderdin", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.item.title(), row.title);
        EXPECT_EQ(row.item.canReact(), row.canReact) << row.title.toStdString();
    }
}

// What a like was given to is kept with the item; an item stored before it
// was kept reads as a like of a note.
TEST(OutItem, WhatALikeWasGivenToIsStored) {
    const OutItem photo{.kind = Kind::liked, .text = "📷", .of = OutItem::kLikedPhoto};
    const std::optional<OutItem> again = OutItem::fromJson(photo.toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->of, photo.of);
    EXPECT_EQ(again->text, photo.text);
    // Removing the key imitates an item saved without it. It must still load, with the target
    // unset instead of guessed.
    QJsonObject older = photo.toJson();
    older.remove("of");
    const std::optional<OutItem> read = OutItem::fromJson(older);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->of, std::nullopt);
    EXPECT_EQ(read->title(), "❤️ Notunu sevdin");
}

// Each kind sends only the fields that belong to it. A note drops its minutes, and a like drops
// both minutes and reaction.
TEST(OutItem, SentItemsTravelWithTheirOwnFields) {
    const QList<Stroke> ink{Stroke{{QPointF(1, 2)}, {0.0}}};
    const struct {
        OutItem item;
        // Unset means the item has nothing to send, as with a surprise. That differs from an empty
        // payload, as with missYou, where the kind alone is the message.
        std::optional<CloudPayload> sent;
    } rows[] = {
        {OutItem{.kind = Kind::surprise, .text = "x"}, std::nullopt},
        {OutItem{.kind = Kind::onMyWay, .text = "yoldayım", .minutes = 20},
         CloudPayload{.text = "yoldayım", .minutes = 20}},
        {OutItem{.kind = Kind::note,
                 .text = "not",
                 .strokes = ink,
                 .canvas = QSizeF(320, 240),
                 .minutes = 5},
         CloudPayload{.text = "not", .strokes = ink, .canvas = QSizeF(320, 240)}},
        {OutItem{.kind = Kind::liked, .text = "♥", .minutes = 3, .reaction = "😍"},
         CloudPayload{.text = "♥"}},
        {OutItem{.kind = Kind::liked, .text = "📷", .of = OutItem::kLikedPhoto},
         CloudPayload{.text = "📷", .of = OutItem::kLikedPhoto}},
        {OutItem{.kind = Kind::missYou}, CloudPayload{}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(EventKinds::wire(row.item.kind).toStdString());
        EXPECT_EQ(row.item.payload(), row.sent);
    }
}
