/*
 * Drives the letter sheet as a user would, by typing, drawing and pressing keys, and checks what
 * reaches the shared cloud client and the drawer. The fixture opens the panel with a pair known,
 * so a submitted letter is queued and the sheet closes once its records are written. Tests that
 * look for the sheet closed after a send therefore flush the data files and run the event loop
 * first. The panel, the stores and the pairing key are process-wide, so the fixture cancels a
 * sheet left open and removes the key afterwards.
 */
#include "notes/NotePaperPanel.h"

#include "cloud/CoupleCloud.h"
#include "notes/InkView.h"
#include "notes/Outbox.h"
#include "notes/PaperView.h"
#include "notes/SharedDrawer.h"
#include "platform/DataFile.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QTextEdit>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class Sheet : public ::testing::Test {
  protected:
    void SetUp() override {
        // A pair known from before: letters go (they wait for the backend).
        Settings::set(Storage::key("pairedKnown"), true);
        NotePaperPanel::show();
        panel = NotePaperPanel::current();
        ASSERT_TRUE(panel);
        paper = panel->paper();
    }
    void TearDown() override {
        // After a send or an Escape no panel is current, so the paper pointer is used only while
        // one still is.
        if (NotePaperPanel::current()) paper->onCancel();
        RunLoop::advance(5);
        Settings::remove(Storage::key("pairedKnown"));
        // Qt destroys objects given to deleteLater() only when their DeferredDelete event is
        // delivered. Delivering those events here keeps such leftovers out of the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Built before SetUp and destroyed after TearDown, so the sheet opens and closes on time that
    // moves through RunLoop::advance.
    VirtualTime clock;
    // What the shared cloud client was given to send.
    static const QList<CoupleCloud::Pending>& sent() { return CoupleCloud::shared().queue(); }
    // Kept from SetUp so a test can compare it with current(): the same pointer means the sheet
    // neither closed nor was replaced.
    NotePaperPanel* panel = nullptr;
    PaperView* paper = nullptr;
};

}  // namespace

TEST_F(Sheet, GeometryMatchesTheRuledPaper) {
    EXPECT_EQ(paper->size(), QSize(440, 440));
    // The side margins are equal: 24 + 392 + 24 = 440. The area ends at y = 62 + 282 = 344, 18 pt
    // below the last ruled line at 326.
    EXPECT_EQ(paper->writingArea(), QRect(24, 62, 392, 282));
    EXPECT_EQ(paper->ink()->geometry(), paper->writingArea());
    EXPECT_EQ(paper->textView()->geometry(), paper->writingArea());
    // Seven lines, 38 pt apart, the first 36 pt below the area's top.
    EXPECT_EQ(paper->ruledLines(), (QList<double>{98, 136, 174, 212, 250, 288, 326}));
}

TEST_F(Sheet, TypedLetterIsSentTrimmedWithTheCanvasSize) {
    paper->textView()->setPlainText("  Seni özledim \n\n");
    // Ctrl+Return submits. The expected text has lost the blanks and line breaks at both ends,
    // while the space between the words stays.
    key(paper->textView(), Qt::Key_Return, Qt::ControlModifier);
    // The sheet closes once the letter's records are on the disk.
    DataFile::flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(NotePaperPanel::current(), nullptr);
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].kind, "note");
    EXPECT_EQ(sent()[0].payload.text, "Seni özledim");
    EXPECT_FALSE(sent()[0].payload.strokes);
    EXPECT_EQ(sent()[0].payload.canvas, QSizeF(392, 282));
    EXPECT_EQ(SharedDrawer::shared().items().first().text, "Seni özledim");
    EXPECT_TRUE(SharedDrawer::shared().items().first().sent);
}

TEST_F(Sheet, InkOnlyLetterIsSentWithoutTextAndLabelledInTheDrawer) {
    InkView* ink = paper->ink();
    // The last argument is the time between points in seconds, which gives the times 0, 0.05 and
    // 0.1 checked below.
    draw(ink, {{10, 272}, {20, 262}, {500, 300}}, 0.05);
    // The keypad's Enter is another key code and carries KeypadModifier besides Ctrl, so a test
    // for Return or for Ctrl alone would miss it. The queue is read straight after the key: only
    // closing the sheet waits for the disk.
    key(paper->textView(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_EQ(sent().size(), 1);
    EXPECT_FALSE(sent()[0].payload.text);
    ASSERT_TRUE(sent()[0].payload.strokes);
    // Upwards from the area's bottom left; outside points kept as they are.
    EXPECT_EQ(sent()[0].payload.strokes->first().points,
              (QList<QPointF>{{10, 10}, {20, 20}, {500, -18}}));
    const QList<double>& times = sent()[0].payload.strokes->first().times;
    ASSERT_EQ(times.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(times[i], 0.05 * i, 1e-9);
    EXPECT_EQ(sent()[0].payload.canvas, QSizeF(392, 282));
    EXPECT_EQ(SharedDrawer::shared().items().first().text, "🖋️ El yazısı not");
}

TEST_F(Sheet, EmptySheetShakesAndSendsNothing) {
    const struct {
        const char* name;
        QString text;
        bool click;
    } rows[] = {
        {"nothing", "", false},
        {"blanks and line breaks", "  \n\n \t", false},
        {"a bare click leaves no stroke", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        paper->textView()->setPlainText(row.text);
        // One point is a press without a move, which must not count as ink, or a stray click would
        // make an empty sheet sendable.
        if (row.click) draw(paper->ink(), {{30, 30}});
        EXPECT_TRUE(paper->ink()->strokes().isEmpty());
        key(paper->textView(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(paper->shaking());
        EXPECT_EQ(NotePaperPanel::current(), panel);
        // The shake is over within half a second. Waiting it out lets the next row prove that its
        // own submit started a new one.
        RunLoop::advance(0.5);
        EXPECT_FALSE(paper->shaking());
    }
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(Sheet, ReturnStartsANewLineAndEscapeCancels) {
    paper->textView()->setFocus();
    paper->textView()->setPlainText("a");
    // setPlainText leaves the cursor at the start, where Return would give "\na" instead of "a\n".
    paper->textView()->moveCursor(QTextCursor::End);
    key(paper->textView(), Qt::Key_Return);
    EXPECT_EQ(paper->textView()->toPlainText(), "a\n");
    EXPECT_EQ(NotePaperPanel::current(), panel);

    NotePaperPanel::show();  // the same sheet, its text kept
    EXPECT_EQ(NotePaperPanel::current(), panel);
    EXPECT_EQ(paper->textView()->toPlainText(), "a\n");

    key(paper->textView(), Qt::Key_Escape);
    EXPECT_EQ(NotePaperPanel::current(), nullptr);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(Sheet, WithoutAPairTheLetterStaysOnThePaperAndTheToastSaysToPairFirst) {
    // Undoes what SetUp stored while the sheet is already open, so the pairing has to be looked up
    // at submit time.
    Settings::set(Storage::key("pairedKnown"), false);
    // Both stores are process-wide and may hold earlier items, so their sizes are compared with
    // these instead of with zero.
    const qsizetype history = Outbox::shared().items().size();
    const qsizetype drawer = SharedDrawer::shared().items().size();
    paper->textView()->setPlainText("merhaba");
    paper->submit();
    RunLoop::advance(0.1);
    EXPECT_EQ(NotePaperPanel::current(), panel);
    EXPECT_EQ(paper->textView()->toPlainText(), "merhaba");
    EXPECT_EQ(toastText(), "Önce sevgilinle eşleş");
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(Outbox::shared().items().size(), history);
    EXPECT_EQ(SharedDrawer::shared().items().size(), drawer);

    // Once a pair is known the same paper goes, and the toast says it waits.
    Settings::set(Storage::key("pairedKnown"), true);
    paper->submit();
    DataFile::flush();
    QCoreApplication::processEvents();
    RunLoop::advance(1);
    EXPECT_EQ(NotePaperPanel::current(), nullptr);
    EXPECT_EQ(toastText(), "Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].payload.text, "merhaba");
}
