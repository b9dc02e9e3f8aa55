/*
 * Checks which outgoing items are forwarded and what each one carries. Every row pairs an item
 * with its expected payload, and the loop requires the event to bear the raw name of the item's
 * kind.
 */
#include "notes/CloudForward.h"

#include <gtest/gtest.h>

TEST(CloudForward, SentItemsTravelAsTheirOwnKindWithTheirFields) {
    const QList<Stroke> ink{Stroke{{QPointF(1, 2)}, {0.0}}};
    const struct {
        OutItem item;
        // Empty means that no event may come out. Fields left out here must be dropped: the note
        // goes in with minutes = 5 and comes out without them.
        std::optional<CloudPayload> sent;
    } rows[] = {
        {OutItem{.kind = OutItem::Kind::surprise, .text = "x"}, std::nullopt},
        {OutItem{.kind = OutItem::Kind::onMyWay, .text = "yoldayım", .minutes = 20},
         CloudPayload{.text = "yoldayım", .minutes = 20}},
        {OutItem{.kind = OutItem::Kind::note,
                 .text = "not",
                 .strokes = ink,
                 .canvas = QSizeF(320, 240),
                 .minutes = 5},
         CloudPayload{.text = "not", .strokes = ink, .canvas = QSizeF(320, 240)}},
        {OutItem{.kind = OutItem::Kind::liked, .text = "♥", .minutes = 3, .reaction = "😍"},
         CloudPayload{.text = "♥"}},
        {OutItem{.kind = OutItem::Kind::liked, .text = "📷", .of = OutItem::kLikedPhoto},
         CloudPayload{.text = "📷", .of = OutItem::kLikedPhoto}},
        {OutItem{.kind = OutItem::Kind::missYou}, CloudPayload{}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(OutItem::rawValue(row.item.kind).toStdString());
        const auto event = CloudForward::event(row.item);
        ASSERT_EQ(event.has_value(), row.sent.has_value());
        // The assertion above made both sides agree, so past this line row.sent holds a value too.
        if (!event) continue;
        EXPECT_EQ(event->first, OutItem::rawValue(row.item.kind));
        EXPECT_EQ(event->second, *row.sent);
    }
}
