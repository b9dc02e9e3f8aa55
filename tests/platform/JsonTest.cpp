#include "platform/Json.h"

#include <QJsonObject>

#include <gtest/gtest.h>

TEST(Json, ParsesBareTopLevelValuesAndRejectsJunk) {
    EXPECT_EQ(Json::parse("\"ABC123\"")->toString(), "ABC123");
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
    EXPECT_EQ(Json::parseIsoDate("2026-03-02 10:30:15.250123+00"), d);
    EXPECT_FALSE(Json::parseIsoDate("yesterday"));

    const QUuid id = Json::newUuid();
    const QString text = Json::uuidText(id);
    EXPECT_EQ(text, text.toUpper());
    EXPECT_FALSE(text.startsWith('{'));
    EXPECT_EQ(Json::uuid(text.toLower()), id);
    EXPECT_FALSE(Json::uuid(QJsonValue("not-an-id")));
}
