#include "home/HomeFixture.h"
#include "home/LetterRow.h"
#include "platform/Lang.h"
#include "platform/Settings.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class LetterRowTest : public HomeFixture {};

}  // namespace

TEST_F(LetterRowTest, TheReplyMarkSaysSoInEveryLanguageAndNothingElseHasHelp) {
    Reminder replied;
    replied.kind = Reminder::Kind::partner;
    replied.text = "Merhaba";
    replied.due = QDateTime::currentDateTime();
    replied.reply = "Sana da";
    Reminder plain = replied;
    plain.reply.reset();

    // Each table has its own words: none falls back to the English or Turkish.
    QStringList seen;
    for (const Lang::Language& language : Lang::supported()) {
        Settings::set("appLanguage", language.code);
        LetterRow row(replied, {}, {});
        row.resize(460, row.height());
        LetterRow other(plain, {}, {});
        other.resize(460, other.height());
        // The mark sits left of the envelope, which sits left of the trash button.
        const QPoint mark(row.trash()->geometry().left() - 8 - 16 - 6 - 8, row.height() / 2);
        const QString help = row.toolTipAt(mark);
        SCOPED_TRACE(language.code.toStdString());
        EXPECT_FALSE(help.isEmpty());
        EXPECT_FALSE(seen.contains(help)) << help.toStdString();
        seen << help;
        EXPECT_EQ(other.toolTipAt(mark), "");
        EXPECT_EQ(row.toolTipAt(QPoint(60, row.height() / 2)), "");
    }
    Settings::remove("appLanguage");
}
