/*
 * Tests the tab from which the partner's messages are sent, first the building of a note from text
 * and pad lines, then the buttons and fields. Knocks, journeys and clips go out through the
 * partner actions and are read from the log. Notes and list entries go straight into the shared
 * stores, so those are emptied first and checked afterwards. Fields are cleared after a successful
 * send.
 */
#include "PartnerSupport.h"
#include "devtools/PartnerSendTab.h"
#include "games/SketchPad.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(PartnerSendTab, ANoteWithADrawingBecomesTimedStrokesOnThePad) {
    VirtualTime vt;
    const QList<GameLine> lines{GameLine{.points = {{10, 20}, {11, 21}, {12, 22}}},
                                GameLine{},  // no points: dropped
                                GameLine{.points = {{50, 60}, {51, 61}}}};
    const auto r = PartnerSendTab::noteFromPartner("  Akşam erken gel\n", true, lines);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Reminder::Kind::partner);
    EXPECT_EQ(r->text, "Akşam erken gel");
    EXPECT_EQ(r->canvas, QSizeF(240, 170));
    ASSERT_TRUE(r->strokes);
    ASSERT_EQ(r->strokes->size(), 2);
    // The pad counts y downwards and the note upwards, so y is taken from the canvas height: 170 -
    // 20 = 150.
    EXPECT_EQ(r->strokes->at(0).points.first(), QPointF(10, 150));  // y grows upwards
    const QList<double> first = r->strokes->at(0).times, second = r->strokes->at(1).times;
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(second.size(), 2);
    // Points in a stroke are 0.02 apart, so the third comes at 0.04. The next stroke starts 0.30
    // after that, at 0.34, and its second point follows at 0.36. The empty line between them adds
    // no pause of its own.
    EXPECT_NEAR(first[2], 0.04, 1e-9);
    EXPECT_NEAR(second[0], 0.34, 1e-9);
    EXPECT_NEAR(second[1], 0.36, 1e-9);

    struct Case {
        const char* name;
        QString note;
        bool drawing;
        bool sends;
    } cases[] = {{"blank, no drawing", " \n\t ", false, false},
                 {"blank, drawing switched off", "  ", false, false},
                 {"blank with a drawing", " ", true, true},
                 {"text, drawing switched off", "Selam", false, true}};
    for (const Case& c : cases) {
        // The same lines are passed in every case, so only the switch decides whether they count.
        // Switched off, they neither make a blank note worth sending nor travel with a text.
        const auto note = PartnerSendTab::noteFromPartner(c.note, c.drawing, lines);
        EXPECT_EQ(bool(note), c.sends) << c.name;
        if (note && !c.drawing) {
            EXPECT_FALSE(note->strokes) << c.name;
        }
    }
}

TEST(PartnerSendTab, ButtonsSendAsThePartnerAndEmptyTheirFields) {
    VirtualTime vt;
    emptyStores();
    PartnerLog log;
    PartnerSendTab tab(log.actions());

    // A knock takes the note as typed and empties the field.
    tab.knock();
    tab.knockField()->setText(" Kapıyı aç ");
    tab.knock();
    EXPECT_TRUE(tab.knockField()->text().isEmpty());
    // On my way: one minute until another time is chosen.
    tab.journey();
    // The entry at index 2 stands for 30 minutes, as the log below shows.
    tab.etaMenu()->setCurrentIndex(2);
    tab.journey();
    // A blank clip calls nothing and stays; a padded one goes trimmed.
    tab.clipField()->setText("   ");
    tab.shareClip();
    EXPECT_EQ(tab.clipField()->text(), "   ");
    tab.clipField()->setText("  Wi-Fi: ev123 ");
    // Return in the field has to do the same as the share button.
    QTest::keyClick(tab.clipField(), Qt::Key_Return);
    EXPECT_TRUE(tab.clipField()->text().isEmpty());
    // The knock keeps its outer spaces while the clip is trimmed. The two journeys end in a space
    // because their note is empty, and the blank clip leaves no entry at all.
    EXPECT_EQ(log.calls, (QStringList{"knock ", "knock  Kapıyı aç ", "journey 1 ", "journey 30 ",
                                      "clip Wi-Fi: ev123"}));

    // The note's button waits for words or lines.
    tab.noteField()->setPlainText(" \n ");
    // White space alone does not count as words, so the button stays disabled.
    EXPECT_FALSE(tab.noteSendButton()->isEnabled());
    tab.noteField()->setPlainText("Akşam erken gel 💕");
    EXPECT_TRUE(tab.noteSendButton()->isEnabled());
    tab.sendNote();
    EXPECT_TRUE(tab.noteField()->toPlainText().isEmpty());
    ASSERT_EQ(ReminderStore::shared().items().size(), 1);
    EXPECT_EQ(ReminderStore::shared().items().first().kind, Reminder::Kind::partner);

    // Switching the drawing off hides the pad and keeps its lines.
    tab.drawingBox()->setChecked(true);
    tab.pad()->setLines({GameLine{.points = {{1, 1}}}});
    tab.drawingBox()->setChecked(false);
    // The tab itself is never shown, so plain visibility would be false in any case. These two
    // calls ask about the pad's own state within the tab.
    EXPECT_TRUE(tab.pad()->isHidden() || !tab.pad()->isVisibleTo(&tab));
    EXPECT_EQ(tab.pad()->lines().size(), 1);
}

TEST(PartnerSendTab, AListEntryArrivesAsThePartnersWithAListReminder) {
    VirtualTime vt;
    emptyStores();
    PartnerLog log;
    PartnerSendTab tab(log.actions());
    tab.listField()->setText("  Süt bitti 🥛 ");
    QTest::keyClick(tab.listField(), Qt::Key_Return);
    // The blank second entry must add nothing, which the count of one below confirms.
    tab.listField()->setText("   ");
    tab.addToList();

    ASSERT_EQ(SharedList::shared().items().size(), 1);
    const ListItem item = SharedList::shared().items().first();
    EXPECT_EQ(item.text, "Süt bitti 🥛");
    EXPECT_TRUE(item.byPartner);
    ASSERT_EQ(ReminderStore::shared().items().size(), 1);
    const Reminder r = ReminderStore::shared().items().first();
    EXPECT_EQ(r.kind, Reminder::Kind::list);
    // The reminder carries the id of the entry it announces, which ties the two together.
    EXPECT_EQ(r.listItemID, item.id);
    EXPECT_TRUE(tab.listField()->text().trimmed().isEmpty());
    // A list entry plays no partner action; its whole effect is in the two stores.
    EXPECT_TRUE(log.calls.isEmpty());
}
