/*
 * Checks that text able to change the reading order is enclosed in a Unicode isolate, both
 * directly and when set into a sentence, while plain left-to-right text passes unchanged. It also
 * checks cutting text by visible characters.
 */
#include "platform/Lang.h"
#include "platform/PlainText.h"

#include <gtest/gtest.h>

namespace {

// FSI, LRI and RLI each open an isolate, and PDI closes the latest one open. RLO overrides the
// direction of what follows.
const QString FSI = QString(QChar(0x2068));
const QString PDI = QString(QChar(0x2069));
const QString RLO = QString(QChar(0x202E));
const QString LRI = QString(QChar(0x2066));
const QString RLI = QString(QChar(0x2067));

}  // namespace

TEST(PlainText, TextThatCouldReorderASentenceBecomesABalancedIsland) {
    struct Row {
        const char* name;
        QString text, expected;
    };
    // In the row with the open LRI, the first PDI closes LRI and the second closes the added FSI.
    // Isolates end with their paragraph, so each line gets its own pair.
    const std::vector<Row> rows{
        {"left-to-right text stays as it is", "Ayşe 😀 12", "Ayşe 😀 12"},
        {"empty", "", ""},
        {"an override", "ab" + RLO + "cd", FSI + "ab" + RLO + "cd" + PDI},
        {"Hebrew letters", QString::fromUtf8("שלום"), FSI + QString::fromUtf8("שלום") + PDI},
        {"an isolate left open is closed inside", LRI + "ab", FSI + LRI + "ab" + PDI + PDI},
        {"a stray close cannot end the island early", "a" + PDI + RLO + "b",
         FSI + "a" + RLO + "b" + PDI},
        {"a matched isolate is kept", RLI + "x" + PDI + "y", FSI + RLI + "x" + PDI + "y" + PDI},
        {"a line break closes and reopens", RLI + "a\nb",
         FSI + RLI + "a" + PDI + PDI + "\n" + FSI + "b" + PDI},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlainText::isolated(row.text), row.expected);
    }
}

TEST(PlainText, APartnerNameIsIsolatedWhereItIsSetIntoOurSentence) {
    const QString name = "Ali" + RLO;
    EXPECT_EQ(Lang::format("❤️ %@ notunu sevdi", {name}, QLocale("tr")),
              "❤️ " + FSI + name + PDI + " notunu sevdi");
    EXPECT_EQ(T("❤️ %@ notunu sevdi", LRI + "x"),
              "❤️ " + FSI + LRI + "x" + PDI + PDI + " notunu sevdi");
    EXPECT_EQ(T("❤️ %@ notunu sevdi", QString("Ali")), "❤️ Ali notunu sevdi");
}

TEST(PlainText, LeftGraphemesCountsWhatAPersonSeesAsOneCharacter) {
    // Three emoji and two joiners: one character to the eye but 8 UTF-16 units, so cutting by
    // units would split it.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    EXPECT_EQ(PlainText::leftGraphemes("abcdef", 3), "abc");
    EXPECT_EQ(PlainText::leftGraphemes("ab", 3), "ab");
    EXPECT_EQ(PlainText::leftGraphemes(family + family + "x", 2), family + family);
}
