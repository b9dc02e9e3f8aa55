#include "notes/Outbox.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Kind = OutItem::Kind;

QJsonArray stored() {
    return Json::parse(Settings::bytes("outbox")).value_or(QJsonValue()).toArray();
}

class OutboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::remove("outbox");
        outbox = std::make_unique<Outbox>();
        outbox->forward = [this](const OutItem& item) {
            sent.append(item);
            // The item is already saved when it is handed on.
            savedWhenSent.append(stored().size() > 0 &&
                                 stored()[0].toObject()["id"] == Json::uuidText(item.id));
        };
    }
    void TearDown() override { Settings::remove("outbox"); }

    VirtualTime clock;
    std::unique_ptr<Outbox> outbox;
    QList<OutItem> sent;
    QList<bool> savedWhenSent;
};

}  // namespace

TEST_F(OutboxTest, KeepsTheNewestSixtyFirstAndForwardsEachOnceSaved) {
    for (int i = 0; i < 61; ++i) {
        outbox->add(Kind::note, QString("not %1").arg(i));
        RunLoop::advance(1);
    }
    ASSERT_EQ(outbox->items().size(), 60);
    EXPECT_EQ(outbox->items().first().text, "not 60");
    EXPECT_EQ(outbox->items().last().text, "not 1");  // the oldest one went
    EXPECT_GT(outbox->items().first().date, outbox->items().last().date);

    ASSERT_EQ(sent.size(), 61);
    EXPECT_EQ(sent.last(), outbox->items().first());
    EXPECT_EQ(savedWhenSent, QList<bool>(61, true));

    const QJsonArray saved = stored();
    ASSERT_EQ(saved.size(), 60);
    EXPECT_EQ(saved[0].toObject()["text"], "not 60");
    // A history read back is the same history.
    EXPECT_EQ(Outbox().items(), outbox->items());
}

TEST_F(OutboxTest, TrimsTextAndDropsEmptyTextOrStrokesButStillSends) {
    const Stroke stroke{.points = {{1, 2}, {3, 4}}, .times = {0, 0.1}};
    outbox->add(Kind::note, "  merhaba \n", QList<Stroke>{stroke}, QSizeF(300, 200));
    outbox->add(Kind::note, "   ", QList<Stroke>{});
    outbox->add(Kind::onMyWay, std::nullopt, std::nullopt, std::nullopt, 12.7);

    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].text, "merhaba");
    EXPECT_EQ(sent[0].strokes, QList<Stroke>{stroke});
    EXPECT_EQ(sent[0].canvas, QSizeF(300, 200));
    EXPECT_FALSE(sent[1].text);
    EXPECT_FALSE(sent[1].strokes);
    EXPECT_EQ(sent[2].minutes, 12.7);

    const QJsonArray saved = stored();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_FALSE(saved[1].toObject().contains("text"));
    EXPECT_FALSE(saved[1].toObject().contains("strokes"));
    EXPECT_FALSE(saved[1].toObject().contains("reaction"));
    EXPECT_EQ(saved[2].toObject()["canvas"], (QJsonArray{300, 200}));
    EXPECT_EQ(saved[2].toObject()["kind"], "note");
}

TEST_F(OutboxTest, WaitingCountsReactableItemsUntilTheyGetAReaction) {
    outbox->add(Kind::note, "not");
    outbox->add(Kind::knock);
    outbox->add(Kind::heart);
    outbox->add(Kind::liked, "not");
    outbox->add(Kind::surprise, "hediye");
    EXPECT_EQ(outbox->waiting(), 3);  // note, knock, surprise

    const QUuid note = outbox->items().last().id;
    outbox->react(note, "😍");
    EXPECT_EQ(outbox->waiting(), 2);
    EXPECT_EQ(outbox->items().last().reaction, "😍");
    EXPECT_EQ(stored().last().toObject()["reaction"], "😍");
    outbox->react(note, "🥰");  // a later reaction replaces the first
    EXPECT_EQ(outbox->items().last().reaction, "🥰");

    const QByteArray before = Settings::bytes("outbox");
    outbox->react(QUuid::createUuid(), "👍");
    EXPECT_EQ(Settings::bytes("outbox"), before);
    EXPECT_EQ(outbox->waiting(), 2);
    EXPECT_EQ(sent.size(), 5);  // reactions are never sent

    outbox->clear();
    EXPECT_TRUE(outbox->items().isEmpty());
    EXPECT_EQ(Settings::bytes("outbox"), "[]");
    EXPECT_EQ(outbox->waiting(), 0);
}

TEST_F(OutboxTest, AnUnreadableElementIsSkippedAndTheRestKept) {
    outbox->add(Kind::heart);
    outbox->add(Kind::note, "ikinci");
    QJsonArray saved = stored();
    QJsonObject future = saved[0].toObject();
    future["kind"] = "hologram";  // a kind from a newer build
    QJsonObject damaged = saved[1].toObject();
    damaged.remove("date");
    saved = {saved[0], future, 7, damaged, saved[1]};
    Settings::set("outbox", Json::serialize(saved));

    Outbox reloaded;
    ASSERT_EQ(reloaded.items().size(), 2);
    EXPECT_EQ(reloaded.items()[0].text, "ikinci");
    EXPECT_EQ(reloaded.items()[1].kind, Kind::heart);
    reloaded.add(Kind::peek);
    EXPECT_EQ(stored().size(), 3);

    // Data that is no list at all reads as an empty history.
    for (const QByteArray& data : {QByteArray("{\"a\":1}"), QByteArray("[1,"), QByteArray()}) {
        Settings::set("outbox", data);
        EXPECT_TRUE(Outbox().items().isEmpty()) << data.constData();
    }
}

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
    QJsonObject older = photo.toJson();
    older.remove("of");
    const std::optional<OutItem> read = OutItem::fromJson(older);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->of, std::nullopt);
    EXPECT_EQ(read->title(), "❤️ Notunu sevdin");
}
