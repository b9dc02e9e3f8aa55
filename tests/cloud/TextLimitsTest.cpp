/*
 * Holds the program's text limits against the shared access cases, then checks how text is
 * measured and cut to such a limit. Length counts Unicode code points, so an emoji stored as two
 * UTF-16 units is one. A cut may keep fewer than the limit, because a letter with its accents or a
 * joined emoji stays whole or goes whole.
 */
#include "cloud/TextLimits.h"
#include "support/AccessCases.h"

#include <gtest/gtest.h>

// The program sends no more than both backends store: the limits are the
// ones their shared access cases hold.
TEST(TextLimits, AreTheLimitsBothBackendsKeep) {
    const QHash<QString, int> program{{"members.name", TextLimits::name},
                                      {"members.avatar", TextLimits::avatar},
                                      {"reports.reason", TextLimits::reason},
                                      {"reports.excerpt", TextLimits::excerpt},
                                      {"create_couple.p_name", TextLimits::name}};
    // Keys are built as owner and column, such as "members.name". The owner is the procedure when
    // the case names one, otherwise the table.
    QHash<QString, int> backends;
    for (const QJsonValue& value : accesscases::load().value("limits").toArray()) {
        const QJsonObject limit = value.toObject();
        const QString owner =
            limit.value(limit.contains("procedure") ? "procedure" : "table").toString();
        backends.insert(owner + "." + limit.value("column").toString(),
                        limit.value("longest").toInt());
    }
    for (auto it = program.begin(); it != program.end(); ++it) {
        // The default of -1 makes a limit that is absent from the cases fail instead of passing as
        // zero.
        EXPECT_EQ(backends.value(it.key(), -1), it.value()) << it.key().toStdString();
    }
}

TEST(TextLimits, CutsInCharactersNeverInsideOne) {
    const QString gift = QString::fromUtf8("🎁");
    const QString accent = QString::fromUtf8("e\u0301");          // two characters, one letter
    const QString family = QString::fromUtf8("👩\u200d👩\u200d👧");  // five characters
    const struct {
        const char* name;
        QString text;
        int longest;
        QString kept;
        // This is the length of the uncut text. For "abcd" with an accented e it is 6; a limit of
        // 5 falls between the e and its accent, so both go and "abcd" remains. In the last row the
        // a and its 50 accents form one unit of 51, too long for 5, so nothing is kept.
        qsizetype length;
    } rows[] = {
        {"short text", "abc", 5, "abc", 3},
        {"exactly at the limit", gift.repeated(5), 5, gift.repeated(5), 5},
        {"emoji over the limit", gift.repeated(6), 5, gift.repeated(5), 6},
        {"an accent is not split off", "abcd" + accent, 5, "abcd", 6},
        {"a joined emoji goes whole", "a" + family, 5, "a", 6},
        {"a lone surrogate counts as one", QString(QChar(0xD83C)) + "ab", 3,
         QString(QChar(0xD83C)) + "ab", 3},
        // A partner's text of any length is cut the same way.
        {"a long text", "abcd" + accent + QString(100'000, 'x'), 5, "abcd", 100'006},
        {"many emoji", gift.repeated(10'000), 5, gift.repeated(5), 10'000},
        {"endless accents on one letter", "a" + QString(50, QChar(0x301)) + "b", 5, "", 52},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TextLimits::length(row.text), row.length) << row.name;
        EXPECT_EQ(TextLimits::cut(row.text, row.longest), row.kept) << row.name;
    }
}
