#include "keepsakes/GoalAmount.h"

#include <gtest/gtest.h>

TEST(GoalAmount, ReadsTypedAmountsTheSameInEveryLocale) {
    struct Row {
        const char* text;
        double value;
    } rows[] = {
        {"1.250,50 ₺", 1250.5},
        {"1,5", 1.5},
        {"1.5", 15},  // the dot separates thousands
        {"2 500", 2500},
        {"1e3", 1000},
        {"-20", -20},
        {"+7", 7},
        {"0x10", 16},  // C syntax admits hexadecimal
        {"₺ 300", 300},
        {"$50", 0},
        {"abc", 0},
        {"", 0},
        {"\t5", 0},    // leading white space does not read
        {"5\t", 0},    // nor trailing
        {"12abc", 0},  // the whole text must be used
        {"1e999", 0},  // infinite: never a goal's amount
        {"inf", 0},
        {"-INF", 0},
        {"nan", 0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(GoalAmount::parse(QString::fromUtf8(row.text)), row.value) << row.text;
    }
}
