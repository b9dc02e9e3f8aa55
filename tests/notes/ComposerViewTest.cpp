/*
 * Drives the note composer as a user would: choosing a mode and a time preset, typing or drawing,
 * then sending. The fixture builds a view whose callbacks append to one list and count cancels, so
 * a test reads the outcome of send() from that list. Time is virtual and moves when a test
 * advances it, which makes due times and stroke times exact. The last test goes through the panel
 * instead, where sending stores the note in the shared store and closes the window.
 */
#include "notes/ComposerPanel.h"
#include "notes/ComposerView.h"
#include "notes/InkView.h"
#include "notes/ReminderStore.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"
#include "support/WidgetInput.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class Composer : public ::testing::Test {
  protected:
    // Replaces the previous view, so pointers from an earlier call dangle afterwards. The sent
    // list and the cancel count belong to the fixture and carry over from one view to the next.
    ComposerView* make(bool drawing, bool developer = false) {
        view = std::make_unique<ComposerView>([this](const Reminder& r) { sent.append(r); },
                                              [this] { ++cancels; }, drawing, developer);
        return view.get();
    }

    // Declared first, so it is created before the view and destroyed after it.
    VirtualTime clock;
    std::unique_ptr<ComposerView> view;
    QList<Reminder> sent;
    int cancels = 0;
};

}  // namespace

// Content is judged by the current mode: strokes do not count while writing, and typed text does
// not count while drawing.
TEST_F(Composer, SendIsOfferedOnlyWithATimeAndSomethingToSend) {
    const Stroke dot{.points = {{5, 5}}, .times = {0}};
    const struct {
        const char* name;
        ComposerView::Mode mode;
        QString text;
        QList<Stroke> strokes;
        bool clearTime;
        bool canSend;
        QString preview;
    } rows[] = {
        {"text with the default hour",
         ComposerView::Mode::write,
         "  annemi ara \n",
         {},
         false,
         true,
         "⏰ Bugün 14:00  ·  “annemi ara”"},
        {"blank text", ComposerView::Mode::write, " \n \t", {}, false, false, "⏰ Bugün 14:00"},
        {"no time chosen",
         ComposerView::Mode::write,
         "annemi ara",
         {},
         true,
         false,
         "⏰ Ne zaman? Aşağıdan seç"},
        {"strokes while writing",
         ComposerView::Mode::write,
         "",
         {dot},
         false,
         false,
         "⏰ Bugün 14:00"},
        {"drawing ignores typed text",
         ComposerView::Mode::draw,
         "annemi ara",
         {},
         false,
         false,
         "⏰ Bugün 14:00"},
        {"one dot in drawing", ComposerView::Mode::draw, "", {dot}, false, true, "⏰ Bugün 14:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ComposerView* v = make(false);
        v->setMode(row.mode);
        v->setText(row.text);
        v->setStrokes(row.strokes);
        // A new view starts with the one-hour preset selected, so clicking that preset takes the
        // time away.
        if (row.clearTime) v->clickQuick(ComposerView::Quick::hour1);
        EXPECT_EQ(v->canSend(), row.canSend);
        // 13:00 local now; the default preset is one hour.
        EXPECT_EQ(v->preview().toStdString(), row.preview.toStdString());
        // Called even where sending is not offered: send() itself has to refuse, not just the
        // button.
        v->send();
        EXPECT_EQ(sent.size(), row.canSend ? 1 : 0);
        // The list outlives the row's view; without this the next row would count this note again.
        sent.clear();
    }
}

TEST_F(Composer, PresetsSelectAndDeselectAndTheDueTimeIsTakenAtSending) {
    ComposerView* v = make(false);
    EXPECT_EQ(v->quick(), ComposerView::Quick::hour1);
    v->clickQuick(ComposerView::Quick::minutes10);
    EXPECT_EQ(v->quick(), ComposerView::Quick::minutes10);
    v->clickQuick(ComposerView::Quick::minutes10);
    // A second click on the selected preset leaves none selected, and then there is no due time.
    EXPECT_EQ(v->quick(), std::nullopt);
    EXPECT_FALSE(v->due());

    v->clickQuick(ComposerView::Quick::minutes10);
    v->setText("çayı kapat");
    RunLoop::advance(120);
    v->send();
    ASSERT_EQ(sent.size(), 1);
    // The preset was clicked 120 s before sending. A due time fixed at the click would now lie 480
    // s ahead instead of 600.
    EXPECT_EQ(sent[0].due, RunLoop::now().addSecs(600));

    // Pins the order of the presets together with their lengths, since the index ties the two
    // lists.
    const QList<int> seconds{10, 60, 600, 3600};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ComposerView::seconds(ComposerView::allQuicks()[i]), seconds[i]);
    }
}

TEST_F(Composer, TextNoteIsStoredTrimmedWithoutInk) {
    ComposerView* v = make(false);
    // Strokes set while writing must not leak into the stored note: strokes and canvas stay unset,
    // not just empty.
    v->setStrokes({Stroke{.points = {{1, 1}, {2, 2}}, .times = {0, 0.1}}});
    v->setText("  yarın annemi ara \n");
    v->send();
    ASSERT_EQ(sent.size(), 1);
    const Reminder& r = sent[0];
    EXPECT_EQ(r.kind, Reminder::Kind::mine);
    EXPECT_EQ(r.text, "yarın annemi ara");
    EXPECT_FALSE(r.strokes);
    EXPECT_FALSE(r.canvas);
    EXPECT_FALSE(r.delivered);
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.repeatEvery);
    EXPECT_FALSE(r.repeatDaily);
    EXPECT_FALSE(r.expires);
}

// Points are stored with y counted upwards from the bottom of the 170-high canvas: widget y 160
// becomes 10, and 200 becomes -30. Points outside are kept as they are, not clamped to the edge.
TEST_F(Composer, DrawnNoteKeepsPointsUpwardsWithTimesFromTheFirstPoint) {
    ComposerView* v = make(true);
    EXPECT_EQ(v->mode(), ComposerView::Mode::draw);
    v->setText("ignored");
    InkView* ink = v->inkView();
    ink->resize(v->canvasSize().toSize());
    draw(ink, {{10, 160}, {20, 150}, {400, 200}});  // the last point lies outside the canvas
    RunLoop::advance(1);
    draw(ink, {{50, 50}});  // a single click is a dot
    ASSERT_EQ(v->strokes().size(), 2);
    const Stroke& first = v->strokes()[0];
    EXPECT_EQ(first.points, (QList<QPointF>{{10, 10}, {20, 20}, {400, -30}}));
    ASSERT_EQ(first.times.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(first.times[i], 0.1 * i, 1e-9);
    EXPECT_EQ(v->strokes()[1].points.size(), 1);
    // Times run on across strokes. The first stroke ends at 0.2 s and the clock then moves 1 s, so
    // the dot is at 1.2 s, not at 0.
    EXPECT_NEAR(v->strokes()[1].times[0], 1.2, 1e-9);

    v->send();
    ASSERT_EQ(sent.size(), 1);
    // The typed text is dropped in drawing mode, the reverse of a written note.
    EXPECT_EQ(sent[0].text, "");
    EXPECT_EQ(sent[0].strokes, v->strokes());
    EXPECT_EQ(sent[0].canvas, QSizeF(364, 170));
}

TEST_F(Composer, ClearingStartsTheTimesAgainAndSwitchingModesKeepsWhatIsSent) {
    ComposerView* v = make(true);
    InkView* ink = v->inkView();
    draw(ink, {{10, 10}, {30, 30}});
    v->setMode(ComposerView::Mode::write);
    v->setMode(ComposerView::Mode::draw);
    // What the canvas shows is what would be sent.
    EXPECT_EQ(ink->strokes(), v->strokes());
    ASSERT_EQ(v->strokes().size(), 1);

    v->setStrokes({});  // "Temizle"
    // Clearing through the composer has to reach the ink widget too, or it would show strokes that
    // are no longer sent.
    EXPECT_TRUE(ink->strokes().isEmpty());
    EXPECT_FALSE(v->canSend());
    RunLoop::advance(5);
    draw(ink, {{40, 40}, {50, 50}});
    ASSERT_EQ(v->strokes().size(), 1);
    // The first point after clearing is the new zero. Counted from the old drawing it would be
    // above 5 s.
    EXPECT_EQ(v->strokes()[0].times.first(), 0);
}

TEST_F(Composer, SenderPickerOnlyInDeveloperMode) {
    ComposerView* plain = make(false);
    plain->setText("a");
    plain->send();
    // This destroys the plain view; its note stays in the list as the first entry.
    ComposerView* dev = make(false, true);
    dev->setFrom(Reminder::Kind::partner);
    dev->setText("b");
    dev->send();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].kind, Reminder::Kind::mine);
    EXPECT_EQ(sent[1].kind, Reminder::Kind::partner);
}

// While a panel is open, show() returns to it and ignores the requested mode. Sending closes it,
// so the next show() builds a new one that takes the mode and starts empty.
TEST_F(Composer, PanelStoresTheNoteAndOpensOnlyOnce) {
    ComposerPanel::show(false);
    ComposerPanel* panel = ComposerPanel::current();
    ASSERT_TRUE(panel);
    ComposerPanel::show(true);  // brings the same one forward, still writing
    EXPECT_EQ(ComposerPanel::current(), panel);
    EXPECT_EQ(panel->view()->mode(), ComposerView::Mode::write);

    panel->view()->setText("su iç");
    // Compared as a difference, so the test does not depend on what the store already held.
    const auto before = ReminderStore::shared().items().size();
    panel->view()->send();
    EXPECT_EQ(ComposerPanel::current(), nullptr);
    ASSERT_EQ(ReminderStore::shared().items().size(), before + 1);
    EXPECT_EQ(ReminderStore::shared().items().last().text, "su iç");

    ComposerPanel::show(true);
    ASSERT_TRUE(ComposerPanel::current());
    EXPECT_EQ(ComposerPanel::current()->view()->mode(), ComposerView::Mode::draw);
    EXPECT_TRUE(ComposerPanel::current()->view()->text().isEmpty());
    ComposerPanel::close();
    EXPECT_EQ(ComposerPanel::current(), nullptr);
    // Carries out pending deferred deletions here, while the fixture's clock still exists, without
    // waiting for an event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
