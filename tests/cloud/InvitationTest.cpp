#include "cloud/CoupleCloud.h"
#include "cloud/Invitation.h"
#include "platform/Lang.h"

#include <gtest/gtest.h>

TEST(Invitation, APastedInvitationMessageYieldsTheCodeOfItsLink) {
    const QString previous = Lang::code();
    // The message as the program writes it, in every language it speaks.
    for (const Lang::Language& language : Lang::supported()) {
        Lang::setCode(language.code);
        const QString pasted = Invitation::message("K7WQ3P");
        EXPECT_EQ(CoupleCloud::code(Invitation::joinInput(pasted)), "K7WQ3P")
            << language.code.toStdString();
    }
    Lang::setCode(previous);

    struct Row {
        const char* pasted;
        const char* code;
    };
    const Row rows[] = {
        {"K7WQ3P", "K7WQ3P"},
        {" k7wq3p ", "K7WQ3P"},
        {"vendrix://join/K7WQ3P", "K7WQ3P"},
        {"Bak: VENDRIX://JOIN/k7wq3p, yarına kadar", "K7WQ3P"},
        {"vendrix://join/K7WQ3P\nKod: K7WQ3P (24 saat geçerli)", "K7WQ3P"},
        {"first vendrix://join/AAAAAA then vendrix://join/BBBBBB", "AAAAAA"},
        // Without a code after it the text is left as typed, for the backend to judge.
        {"vendrix://join/", "JOIN"},
        {"merhaba dünya", "MERHABADÜNYA"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CoupleCloud::code(Invitation::joinInput(QString::fromUtf8(row.pasted))),
                  QString::fromUtf8(row.code))
            << row.pasted;
    }
}
