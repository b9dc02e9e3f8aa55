/*
 * Checks the three games in which both sides answer the same item: the daily question, the quiz
 * and the drawing. Each record is driven directly, without a store or a view: one side is filled,
 * then the other, which opens the round, and next() moves the index on and empties both slots.
 * Whole records are compared after next(), so a value left over from the old round shows up as a
 * difference. The daily test sets virtual time first, because a new record takes its index from
 * the local date.
 */
#include "games/DailyQuestion.h"
#include "games/DrawGame.h"
#include "games/QuizGame.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
constexpr Side me = Side::me, partner = Side::partner;
}

// The tests run in Istanbul (UTC+3): the local day changes at 21:00 UTC.
TEST(DailyQuestion, ANewRecordTakesTheLocalDayOfTheYear) {
    struct Row {
        const char* name;
        QDateTime utc;
        qint64 index;
        const char* question;
    } rows[] = {
        {"the last second of the year, local",
         QDateTime(QDate(2026, 12, 31), QTime(20, 59, 59), Qt::UTC), 365,
         "Bu hafta seni ne yordu?"},
        {"local midnight: the first day", QDateTime(QDate(2026, 12, 31), QTime(21, 0), Qt::UTC), 1,
         "Birlikte gitmek istediğin ilk yer neresi?"},
        {"day 40", QDateTime(QDate(2027, 2, 9), QTime(12, 0), Qt::UTC), 40,
         "Bugün seni en çok ne güldürdü?"},
        {"before local midnight, UTC already next day",
         QDateTime(QDate(2027, 2, 9), QTime(20, 59), Qt::UTC), 40,
         "Bugün seni en çok ne güldürdü?"},
        {"after local midnight, UTC still the day before",
         QDateTime(QDate(2027, 2, 9), QTime(21, 0), Qt::UTC), 41,
         "Birlikte gitmek istediğin ilk yer neresi?"},
    };
    // The clock is set before the record is made, since the index is read at construction. The 20
    // questions repeat: days 1 and 41 both leave 1 when divided by 20 and so share a text, while
    // day 365 leaves 5.
    for (const Row& row : rows) {
        RunLoop::useVirtualTime(row.utc);
        const DailyQuestion q;
        EXPECT_EQ(q.index, row.index) << row.name;
        EXPECT_EQ(q.question(), QString::fromUtf8(row.question)) << row.name;
    }
    // The record does not follow the calendar afterwards.
    RunLoop::useVirtualTime(QDateTime(QDate(2027, 2, 9), QTime(12, 0), Qt::UTC));
    DailyQuestion q;
    // It is 15:00 local time, so a day's advance crosses local midnight after nine hours; a record
    // that read the clock again would give 41.
    RunLoop::advance(24 * 3600);
    EXPECT_EQ(q.index, 40);
    RunLoop::useRealTime();
}

TEST(DailyQuestion, RevealsOnceBothAnsweredAndNextClears) {
    DailyQuestion q{7};
    q.set("deniz", me);
    EXPECT_FALSE(q.revealed());
    EXPECT_EQ(q.answer(partner), std::nullopt);
    q.set("dağ", partner);
    EXPECT_TRUE(q.revealed());
    q.set("orman", me);  // the record overwrites; the store allows one answer
    EXPECT_EQ(q.answer(me), "orman");
    q.next();
    EXPECT_EQ(q, (DailyQuestion{8, {}, {}}));
}

TEST(QuizGame, PicksRoundsAndMatches) {
    QuizGame q;
    EXPECT_TRUE(q.choose(2, me));
    EXPECT_EQ(q.rounds, 0);
    EXPECT_FALSE(q.revealed());
    EXPECT_TRUE(q.choose(2, partner));
    EXPECT_EQ(q.rounds, 1);
    EXPECT_EQ(q.matches, 1);
    EXPECT_TRUE(q.matched());
    // A second choice by the same side is refused and the first one stays, so a finished round
    // cannot be counted twice.
    EXPECT_FALSE(q.choose(3, partner));
    EXPECT_EQ(q.partner, 2);
    q.next();
    // Only the index moves on and the two choices empty; the totals of rounds and matches carry
    // over.
    EXPECT_EQ(q, (QuizGame{1, {}, {}, 1, 1}));

    q.choose(1, partner);
    q.choose(3, me);
    EXPECT_TRUE(q.revealed());
    EXPECT_FALSE(q.matched());
    EXPECT_EQ(q.rounds, 2);
    EXPECT_EQ(q.matches, 1);

    // Counters at the limit stay there.
    QuizGame full{
        0, {}, {}, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    // Option 0 is a real choice, distinct from no choice, and an equal pair would raise both
    // totals. Adding one to the largest qint64 would be signed overflow.
    full.choose(0, me), full.choose(0, partner);
    EXPECT_EQ(full.rounds, std::numeric_limits<qint64>::max());
    EXPECT_EQ(full.matches, std::numeric_limits<qint64>::max());
}

TEST(AnswerGames, ItemsRepeatInOrder) {
    // With ten items, index 25 lands on position 5.
    EXPECT_EQ(QuizGame{25}.item().question, "Hangi mevsim bizim mevsimimiz?");
    EXPECT_EQ(QuizGame{25}.item().options[1], QString::fromUtf8("\u2600\uFE0F Yaz"));
    EXPECT_EQ(DrawGame{12}.prompt(), "kedi");
    // In C++ a plain % keeps the sign of a negative index, so -1 needs its own handling to land
    // inside the list.
    EXPECT_EQ(DrawGame{-1}.prompt(), QString::fromUtf8("ağaç"));
    EXPECT_EQ(GameContent::daily().size(), 20);
    EXPECT_EQ(GameContent::quiz().size(), 10);
    for (const auto& item : GameContent::quiz()) EXPECT_EQ(item.options.size(), 4);
}

TEST(DrawGame, AnEmptyDrawingCountsAsDrawn) {
    DrawGame d;
    d.submit({}, me);
    // The slot holds an empty list, which is not the same as holding nothing; the reveal now waits
    // for the other side alone.
    EXPECT_EQ(d.drawing(me), QList<GameLine>{});
    EXPECT_FALSE(d.revealed());
    d.submit({GameLine{{{1, 2}}}}, partner);
    EXPECT_TRUE(d.revealed());
    d.next();
    EXPECT_EQ(d, (DrawGame{1, {}, {}}));
}
