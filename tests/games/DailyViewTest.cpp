/*
 * Drives the daily question's view as a user would, with typed text, Return and clicks, and checks
 * what the widgets show against what the store holds. The main test opens one view for each side
 * on the same store, so an answer sent in one view reaches the other through the shared state. It
 * goes through the phases answering, waiting and revealed and back to answering with the next
 * question. The remaining tests cover skipping a question and how the text field grows and takes
 * line breaks.
 */
#include "GameViewsFixture.h"

#include "games/AnswerBubble.h"
#include "games/AnswerField.h"
#include "games/DailyView.h"
#include "games/GameLinkButton.h"
#include "games/GamePill.h"
#include "platform/Lang.h"

#include <QPlainTextEdit>

namespace {

class DailyViewTest : public GameViewsFixture {
  protected:
    static void type(DailyView* view, const QString& text) {
        // keyClicks() cannot type Turkish letters.
        view->field()->editor()->setFocus();
        // The text goes in at the cursor and adds to what is there, so a second call needs a field
        // that was emptied in between, as sending does.
        view->field()->editor()->insertPlainText(text);
    }
    // Measured relative to the window: a widget hidden by itself or through a parent inside the
    // window counts as hidden, whether or not the window itself is on screen.
    bool visible(QWidget* w) const { return w->isVisibleTo(window.get()); }
};

}  // namespace

// The whole round on both screens: neither sees the other's answer before
// both answered; then both see both.
TEST_F(DailyViewTest, AnswersStaySealedUntilBothAnswered) {
    Settings::set("partnerName", "Deniz");
    auto [mine, theirs] = showBoth<DailyView>();
    // The record holds the question's source text and the view shows its translation, so the
    // expected text has to pass through T() as well.
    EXPECT_EQ(mine->question()->text(), T(store->state().daily.question()));
    EXPECT_EQ(mine->phase(), DailyView::Phase::answering);
    EXPECT_FALSE(visible(mine->answeredLine()));
    EXPECT_TRUE(visible(mine->field()));

    // An empty or blank answer empties the field and changes nothing.
    type(mine, "   ");
    click(mine->send());
    EXPECT_FALSE(store->state().daily.me);
    EXPECT_TRUE(mine->field()->text().isEmpty());

    // The partner answers with Return; the field empties, the answer is sealed.
    type(theirs, "  Deniz kenarı  ");
    QTest::keyClick(theirs->field()->editor(), Qt::Key_Return);
    // The two blanks on each side are cut off before the answer is stored.
    EXPECT_EQ(store->state().daily.partner, "Deniz kenarı");
    EXPECT_TRUE(theirs->field()->text().isEmpty());
    EXPECT_EQ(theirs->phase(), DailyView::Phase::waiting);
    EXPECT_FALSE(visible(theirs->field()));
    EXPECT_TRUE(visible(theirs->ownBubble()));
    EXPECT_EQ(theirs->ownBubble()->name(), "Sen");
    EXPECT_EQ(theirs->ownBubble()->text(), "Deniz kenarı");
    EXPECT_TRUE(visible(theirs->lockLine()));
    EXPECT_EQ(theirs->lockLine()->text(), "Sevgilin cevaplayınca ikisi birlikte açılır");
    EXPECT_EQ(theirs->lockLine()->symbol(), "lock.fill");

    // The user is told, and still sees nothing of the answer.
    EXPECT_TRUE(visible(mine->answeredLine()));
    EXPECT_EQ(mine->answeredLine()->text(),
              "Deniz cevapladı. Seninki gelince ikisi birlikte açılır.");
    EXPECT_FALSE(visible(mine->otherBubble()));
    // Hiding the bubble is not enough: it must not hold the sealed text either while this side has
    // yet to answer.
    EXPECT_TRUE(mine->otherBubble()->text().isEmpty());

    type(mine, "Dağ evi");
    click(mine->send());
    EXPECT_EQ(store->state().daily.me, "Dağ evi");
    // Only one view was clicked, but both have to change phase from the same change of the store.
    for (DailyView* view : {mine, theirs}) {
        EXPECT_EQ(view->phase(), DailyView::Phase::revealed);
        EXPECT_TRUE(visible(view->ownBubble()));
        EXPECT_TRUE(visible(view->otherBubble()));
        EXPECT_TRUE(visible(view->another()));
        EXPECT_FALSE(visible(view->lockLine()));
        EXPECT_FALSE(visible(view->field()));
    }
    EXPECT_EQ(mine->ownBubble()->text(), "Dağ evi");
    EXPECT_EQ(mine->otherBubble()->name(), "Deniz");
    EXPECT_EQ(mine->otherBubble()->text(), "Deniz kenarı");
    // The name that was set is the partner's, so it appears on the user's screen; the partner's
    // screen calls the user by the general word.
    EXPECT_EQ(theirs->otherBubble()->name(), "Sevgilin");
    EXPECT_EQ(theirs->otherBubble()->text(), "Dağ evi");

    // Another question starts a fresh round on both screens.
    const qint64 index = store->state().daily.index;
    // Pressed on the partner's screen, while the checks below look at the user's, which has to
    // follow.
    click(theirs->another());
    EXPECT_EQ(store->state().daily.index, index + 1);
    EXPECT_FALSE(store->state().daily.me);
    EXPECT_EQ(mine->phase(), DailyView::Phase::answering);
    EXPECT_EQ(mine->question()->text(), T(store->state().daily.question()));
}

TEST_F(DailyViewTest, TheQuietLinkSkipsToAnotherQuestionBeforeAnswering) {
    auto* view = show(new DailyView(me, *store));
    const qint64 index = store->state().daily.index;
    click(view->skip());
    EXPECT_EQ(store->state().daily.index, index + 1);
}

TEST_F(DailyViewTest, TheFieldGrowsFromTwoToFourLines) {
    auto* view = show(new DailyView(me, *store));
    AnswerField* field = view->field();
    const int two = field->height();
    view->field()->editor()->setPlainText("bir\niki\nüç");
    const int three = field->height();
    // Seven lines go past the limit. Four lines are set afterwards and must give the same height,
    // which puts the maximum at four.
    view->field()->editor()->setPlainText("1\n2\n3\n4\n5\n6\n7");
    const int most = field->height();
    EXPECT_GT(three, two);
    EXPECT_GT(most, three);
    view->field()->editor()->setPlainText("1\n2\n3\n4");
    EXPECT_EQ(field->height(), most);
    // Shift+Return is a new line, not a send.
    view->field()->editor()->setPlainText("a");
    QTest::keyClick(view->field()->editor(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(store->state().daily.me);
}
