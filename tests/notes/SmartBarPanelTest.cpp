/*
 * Tests the floating input bar: where the panel is placed, how its view settles on an intent, and
 * when the bar closes. Keys are sent to the view's text field. Return sends the text under the
 * picked or guessed intent and closes the bar when the sending succeeds, while Escape or lost
 * activation closes it without sending. SmartBarPanel::current() tells whether a bar is open and
 * is null once it has closed, so the tests don't use their panel and view pointers after that.
 */
#include "notes/SmartBarPanel.h"

#include "notes/Outbox.h"
#include "notes/ReminderStore.h"
#include "notes/SmartInputView.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(SmartBar, PlacementKeepsThePanelInsideTheVisibleFrame) {
    // A 1440 x 876 visible frame above a 24-pt bottom strip (y up).
    const QRectF visible(0, 24, 1440, 852);
    // Away from the edges the origin is the mouse plus 18 in x and minus 162 in y: (700, 500)
    // gives (718, 338). The result is then kept within 8 to 1052 and 32 to 718. At the left edge
    // -30 + 18 = -12 becomes 8, and at the top 900 - 162 = 738 becomes 718.
    const struct {
        const char* name;
        QPointF mouse;
        QPointF origin;
    } rows[] = {
        {"middle", {700, 500}, {718, 338}},       {"left edge", {-30, 500}, {8, 338}},
        {"right edge", {1400, 500}, {1052, 338}}, {"bottom edge", {700, 60}, {718, 32}},
        {"top edge", {700, 900}, {718, 718}},     {"bottom right corner", {1439, 25}, {1052, 32}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SmartBarPanel::placement(row.mouse, visible), row.origin);
    }
    // Too small for both bounds: the upper ones win.
    EXPECT_EQ(SmartBarPanel::placement({50, 50}, QRectF(0, 0, 300, 100)), QPointF(-88, -58));
}

TEST(SmartBar, ChipsTabAndClearingDecideTheIntent) {
    VirtualTime clock;
    SmartInputView view([] {}, [] { return QPointF(); }, false);
    view.setText("süt bitti");
    EXPECT_EQ(view.effectiveIntent(), Intent::list);
    EXPECT_TRUE(view.chips()[2]->property("tinted").toBool());
    // Tab moves on from the intent in effect, here the guessed list, and goes round: list, mine,
    // partner.
    key(view.field(), Qt::Key_Tab);
    EXPECT_EQ(view.picked(), Intent::mine);
    key(view.field(), Qt::Key_Tab);
    EXPECT_EQ(view.picked(), Intent::partner);
    EXPECT_EQ(view.text(), "süt bitti");  // Tab is consumed
    view.chips()[1]->click();
    EXPECT_EQ(view.picked(), Intent::remind);
    EXPECT_EQ(view.previewText(), "⏰ Zaman yazmadın: 1 saat sonra hatırlatırım");
    // Emptying the field also drops the pick, so the next text is guessed afresh.
    view.setText("");
    EXPECT_EQ(view.picked(), std::nullopt);
    EXPECT_FALSE(view.chips()[1]->property("tinted").toBool());
    EXPECT_EQ(view.previewText(),
              "Ne yazarsan yaz; ne olduğunu ben anlarım. Enter: gönder · Tab: değiştir");
}

TEST(SmartBar, ReturnSendsUnderThePickedIntentAndClosesTheBar) {
    VirtualTime clock;
    SmartBarPanel::show();
    SmartBarPanel* panel = SmartBarPanel::current();
    ASSERT_TRUE(panel);
    SmartBarPanel::show();
    EXPECT_EQ(SmartBarPanel::current(), panel);
    SmartInputView* view = panel->view();

    key(view->field(), Qt::Key_Return);  // blank: nothing
    EXPECT_EQ(SmartBarPanel::current(), panel);

    view->setText("10 dk sonra çayı kapat");
    // The store is shared with other tests, so the growth is checked rather than the total.
    const auto before = ReminderStore::shared().items().size();
    key(view->field(), Qt::Key_Return);
    EXPECT_EQ(SmartBarPanel::current(), nullptr);
    ASSERT_EQ(ReminderStore::shared().items().size(), before + 1);
    // The time words are cut out and the rest gets a capital letter.
    EXPECT_EQ(ReminderStore::shared().items().last().text, "Çayı kapat");
    EXPECT_EQ(ReminderStore::shared().items().last().due, RunLoop::now().addSecs(600));

    SmartBarPanel::show();
    ASSERT_TRUE(SmartBarPanel::current());
    key(SmartBarPanel::current()->view()->field(), Qt::Key_Escape);
    EXPECT_EQ(SmartBarPanel::current(), nullptr);

    // Losing the keyboard closes it shortly after.
    SmartBarPanel::show();
    ASSERT_TRUE(SmartBarPanel::current());
    QEvent lost(QEvent::ActivationChange);
    QApplication::sendEvent(SmartBarPanel::current(), &lost);
    // The handler doesn't close the bar at once; it is gone after a further 0.1 seconds.
    EXPECT_TRUE(SmartBarPanel::current());
    RunLoop::advance(0.1);
    EXPECT_EQ(SmartBarPanel::current(), nullptr);
    RunLoop::advance(3);
    // No event loop runs here to free objects given to deleteLater, so their deletion is sent by
    // hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SmartBar, ANoteThePartnerCannotGetStaysInTheOpenBar) {
    VirtualTime clock;
    Settings::set(Storage::key("pairedKnown"), false);
    SmartBarPanel::show();
    SmartBarPanel* panel = SmartBarPanel::current();
    ASSERT_TRUE(panel);
    SmartInputView* view = panel->view();
    view->setText("Seni seviyorum");
    // Picked by hand, so that the check below can tell that a refused note keeps the pick along
    // with the text.
    view->pick(Intent::partner);
    key(view->field(), Qt::Key_Return);
    EXPECT_EQ(SmartBarPanel::current(), panel);
    EXPECT_EQ(view->text(), "Seni seviyorum");
    EXPECT_EQ(view->picked(), Intent::partner);

    key(view->field(), Qt::Key_Escape);
    EXPECT_EQ(SmartBarPanel::current(), nullptr);
    // Settings outlive the test, and a leftover false would have later tests refuse partner notes.
    Settings::remove(Storage::key("pairedKnown"));
    RunLoop::advance(3);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
