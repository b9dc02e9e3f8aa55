/*
 * Drives the on-my-way panel through its static functions and checks what reaches the shared
 * client's queue and the history. show() opens a panel or keeps the one already open, choose() and
 * setNote() change it, and send() or cancel() ends it, except that a send without a pair leaves it
 * open. Tests that depend on pairing write that setting themselves and remove it afterwards. Those
 * that send look only at queue entries added after a recorded count.
 */
#include "cloud/CoupleCloud.h"
#include "moments/OnMyWayPanel.h"
#include "moments/PanelFrame.h"
#include "notes/Outbox.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(OnMyWayPanel, SendsTheChosenMinutesAndTheTrimmedNote) {
    VirtualTime time;
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    Settings::set(pairedKnown, true);
    struct Row {
        const char* name;
        // Without a value choose() is not called, so the row tests the panel's own default.
        std::optional<double> choice;
        QString note;
        double minutes;
        // An empty or blank note must arrive as no text at all, not as an empty string.
        std::optional<QString> text;
    } rows[] = {
        {"defaults", std::nullopt, "", 30, std::nullopt},
        {"one minute (test)", 1, "", 1, std::nullopt},
        {"a note", 45, "  markete uğruyorum ", 45, "markete uğruyorum"},
        {"blanks only", 10, "   ", 10, std::nullopt},
    };
    for (const Row& r : rows) {
        const qsizetype before = CoupleCloud::shared().pendingCount();
        OnMyWayPanel::show();
        ASSERT_NE(OnMyWayPanel::current(), nullptr);
        // Checked in every row: after the row that chose 45, a new panel must again start at 30.
        EXPECT_DOUBLE_EQ(OnMyWayPanel::minutes(), 30) << r.name;
        if (r.choice) OnMyWayPanel::choose(*r.choice);
        OnMyWayPanel::setNote(r.note);
        OnMyWayPanel::send();
        EXPECT_EQ(OnMyWayPanel::current(), nullptr) << r.name;
        // Cuts off entries from earlier rows, so exactly one new one must remain.
        const QList<CoupleCloud::Pending> sent = CoupleCloud::shared().queue().mid(before);
        ASSERT_EQ(sent.size(), 1) << r.name;
        EXPECT_EQ(sent[0].kind, "onMyWay");
        EXPECT_EQ(sent[0].payload.minutes, r.minutes) << r.name;
        EXPECT_EQ(sent[0].payload.text, r.text) << r.name;
        // The newest item stands first in the history, in contrast to the queue, where new entries
        // come last.
        EXPECT_EQ(Outbox::shared().items().first().text, r.text) << r.name;
    }
    Settings::remove(pairedKnown);
}

TEST(OnMyWayPanel, WithoutAPairNothingGoesAndThePanelKeepsItsNote) {
    VirtualTime time;
    Settings::set(CloudProfile::current().key(CoupleCloud::kPairedKnownKey), false);
    const qsizetype history = Outbox::shared().items().size();
    OnMyWayPanel::show();
    PanelFrame* panel = OnMyWayPanel::current();
    OnMyWayPanel::setNote("markete uğruyorum");
    OnMyWayPanel::send();
    // The same pointer shows that the panel stayed open and was not closed and replaced by a new
    // one.
    EXPECT_EQ(OnMyWayPanel::current(), panel);
    EXPECT_EQ(OnMyWayPanel::note(), "markete uğruyorum");
    EXPECT_EQ(CoupleCloud::shared().pendingCount(), 0);
    EXPECT_EQ(Outbox::shared().items().size(), history);
    EXPECT_EQ(toastText(), T("Önce sevgilinle eşleş"));
    OnMyWayPanel::cancel();
    Settings::remove(CloudProfile::current().key(CoupleCloud::kPairedKnownKey));
    // Runs three more seconds while virtual time is still installed, so that what falls due within
    // them happens inside this test.
    RunLoop::advance(3);
}

TEST(OnMyWayPanel, ShowingItAgainKeepsTheChoiceAndTheInfoLineFollowsIt) {
    VirtualTime time;
    OnMyWayPanel::show();
    PanelFrame* panel = OnMyWayPanel::current();
    OnMyWayPanel::choose(10);
    OnMyWayPanel::setNote("süt");
    // 10 minutes are 600 s. The virtual clock has not moved since show(), so the time in the line
    // can be compared exactly.
    EXPECT_EQ(OnMyWayPanel::infoLine(), "🏠 " + TimeLabel::clock(RunLoop::now().addSecs(600)) +
                                            "'de evde · konum paylaşılmaz");
    // With a panel already open this must neither replace it nor reset its minutes and note.
    OnMyWayPanel::show();
    EXPECT_EQ(OnMyWayPanel::current(), panel);
    EXPECT_DOUBLE_EQ(OnMyWayPanel::minutes(), 10);
    EXPECT_EQ(OnMyWayPanel::note(), "süt");
    OnMyWayPanel::choose(60);
    EXPECT_EQ(OnMyWayPanel::infoLine(), "🏠 " + TimeLabel::clock(RunLoop::now().addSecs(3600)) +
                                            "'de evde · konum paylaşılmaz");

    OnMyWayPanel::cancel();
    EXPECT_EQ(OnMyWayPanel::current(), nullptr);
    OnMyWayPanel::show();  // a fresh panel
    EXPECT_DOUBLE_EQ(OnMyWayPanel::minutes(), 30);
    EXPECT_TRUE(OnMyWayPanel::note().isEmpty());
    OnMyWayPanel::cancel();
}

// Keys go to a button and not to the note field, so the panel has to handle them wherever the
// focus is.
TEST(OnMyWayPanel, ReturnSendsAndEscapeCancelsFromAnyControl) {
    VirtualTime time;
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    Settings::set(pairedKnown, true);
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        const qsizetype before = CoupleCloud::shared().pendingCount();
        OnMyWayPanel::show();
        OnMyWayPanel::choose(45);
        PanelFrame* panel = OnMyWayPanel::current();
        ASSERT_NE(panel, nullptr);
        // A time button has the keyboard, not the note field.
        QList<PanelButton*> buttons = panel->findChildren<PanelButton*>();
        // first() needs a non-empty list.
        ASSERT_FALSE(buttons.isEmpty());
        QTest::keyClick(buttons.first(), key);
        EXPECT_EQ(OnMyWayPanel::current(), nullptr) << key;
        const QList<CoupleCloud::Pending> sent = CoupleCloud::shared().queue().mid(before);
        // All three keys close the panel, so only the queue tells sending from cancelling: one new
        // entry, or none for Escape.
        EXPECT_EQ(sent.size(), key == Qt::Key_Escape ? 0 : 1) << key;
        if (!sent.isEmpty()) {
            EXPECT_EQ(sent[0].payload.minutes, 45);
        }
    }
    Settings::remove(pairedKnown);
}
