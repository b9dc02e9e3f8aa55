#include "platform/ChunkedTexts.h"

#include <gtest/gtest.h>

// A copy handed to the writer keeps what it was given, whatever the store
// changes after, across chunk boundaries too.
TEST(ChunkedTexts, ACopyKeepsItsTextsWhileTheOriginalChanges) {
    ChunkedTexts texts;
    for (int i = 0; i < 600; ++i) texts.append(QByteArray::number(i));
    const ChunkedTexts copy = texts;
    for (const qsizetype i : {0, 255, 256, 599}) texts.set(i, "x");
    texts.append("600");

    ASSERT_EQ(copy.size(), 600);
    ASSERT_EQ(texts.size(), 601);
    for (const qsizetype i : {0, 255, 256, 599}) {
        EXPECT_EQ(copy.at(i), QByteArray::number(i));
        EXPECT_EQ(texts.at(i), "x");
    }
    EXPECT_EQ(texts.at(600), "600");
    EXPECT_TRUE(copy.joinedArray().startsWith("[0,1,2,"));
    EXPECT_TRUE(copy.joinedArray().endsWith(",598,599]"));
    EXPECT_EQ(ChunkedTexts().joinedArray(), "[]");
}
