/*
 * Pins down how Json reads and writes bare values, dates, ids and arrays. Parsing and splitting
 * give a result that is empty on failure, so the tests check it before use or expect it to be
 * empty. Arrays make a round trip: splitArray() cuts them into raw elements and ChunkedTexts joins
 * those again.
 */
#include "platform/ChunkedTexts.h"
#include "platform/Json.h"

#include <QJsonObject>

#include <gtest/gtest.h>

TEST(Json, ParsesBareTopLevelValuesAndRejectsJunk) {
    EXPECT_EQ(Json::parse("\"ABC123\"")->toString(), "ABC123");
    // A parsed null is a result that holds null; junk below gives no result at all.
    EXPECT_TRUE(Json::parse("null")->isNull());
    EXPECT_EQ(Json::parse(" 42 ")->toInt(), 42);
    EXPECT_EQ(Json::parse("{\"a\":1}")->toObject().value("a").toInt(), 1);
    for (const char* bad : {"", "{", "1 2", "\"a\",\"b\"", "nul"})
        EXPECT_FALSE(Json::parse(bad)) << bad;
    EXPECT_EQ(Json::serialize(QJsonValue("x")), "\"x\"");
    EXPECT_EQ(Json::serialize(QJsonValue::Null), "null");
}

TEST(Json, DatesCountFromTwoThousandOneAndIdsAreUpperCase) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(Json::fromDate(reference), 0);
    EXPECT_DOUBLE_EQ(Json::fromDate(reference.addSecs(86400)), 86400);
    const QDateTime d(QDate(2026, 3, 2), QTime(10, 30, 15, 250), Qt::UTC);
    EXPECT_EQ(Json::toDate(Json::fromDate(d)), d);
    EXPECT_EQ(Json::parseIsoDate("2026-03-02T10:30:15.250Z"), d);
    // QDateTime keeps milliseconds, so the digits .250123 must end as 250 ms; the bare +00 offset
    // means UTC.
    EXPECT_EQ(Json::parseIsoDate("2026-03-02 10:30:15.250123+00"), d);
    EXPECT_FALSE(Json::parseIsoDate("yesterday"));

    const QUuid id = Json::newUuid();
    const QString text = Json::uuidText(id);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_FALSE(text.startsWith('{'));
    EXPECT_EQ(Json::uuid(text.toLower()), id);
    EXPECT_FALSE(Json::uuid(QJsonValue("not-an-id")));
}

TEST(Json, ArraysSplitIntoTheirElementsAsWrittenAndJoinBack) {
    struct Case {
        const char* text;
        QList<QByteArray> elements;
    };
    // Elements lose the space around them but keep their own line breaks. Brackets, commas and
    // escaped quotes inside a string must not end an element.
    const Case cases[] = {
        {"[]", {}},
        {" [ ] \n", {}},
        {"[1]", {"1"}},
        {"[{\"a\":[1,2]},\"x]\",\"q\\\"],\"]", {"{\"a\":[1,2]}", "\"x]\"", "\"q\\\"],\""}},
        {"[\n  {\n    \"b\": {}\n  },\n  null\n]\n", {"{\n    \"b\": {}\n  }", "null"}},
    };
    for (const Case& c : cases) {
        const auto split = Json::splitArray(c.text);
        ASSERT_TRUE(split) << c.text;
        EXPECT_EQ(*split, c.elements) << c.text;
        // What is joined again reads as the same array.
        ChunkedTexts texts;
        for (const QByteArray& e : *split) texts.append(e);
        // Compared as parsed values, because the space between elements is gone after the split.
        EXPECT_EQ(Json::parse(texts.joinedArray()), Json::parse(c.text)) << c.text;
    }
    for (const char* bad : {"", "{}", "[", "[1,", "[1,]", "[,1]", "[1] x", "[\"a]", "[[1]"})
        EXPECT_FALSE(Json::splitArray(bad)) << bad;
}
