/*
 * Plays quiz rounds on two views of one store, one per side. A pick is final and stays hidden from
 * the other screen until both sides have picked; then both show who chose what and a running tally
 * of equal answers. The tally test feeds the store directly and builds its view afterwards.
 */
#include "GameViewsFixture.h"

#include "games/Cheer.h"
#include "games/GamePill.h"
#include "games/QuizView.h"
#include "platform/Lang.h"

namespace {

class QuizViewTest : public GameViewsFixture {
  protected:
    bool visible(QWidget* w) const { return w->isVisibleTo(window.get()); }
    static QStringList tags(QuizOption* option) {
        QStringList texts;
        for (const auto& tag : option->tags()) texts << tag.text;
        return texts;
    }
};

}  // namespace

TEST_F(QuizViewTest, ThePartnersPickShowsOnlyOnceBothPicked) {
    // Names the partner on my screen; the partner's own screen calls the other side Sevgilin
    // whatever is stored here.
    Settings::set("partnerName", "Deniz");
    auto [mine, theirs] = showBoth<QuizView>();
    EXPECT_EQ(mine->question()->text(), T(store->state().quiz.item().question));
    EXPECT_EQ(mine->option(2)->text(), T(store->state().quiz.item().options[2]));
    for (QuizView* view : {mine, theirs}) {
        EXPECT_FALSE(visible(view->lockLine()));
        EXPECT_FALSE(visible(view->yourTurn()));
        EXPECT_FALSE(visible(view->next()));
    }

    click(mine->option(1));
    EXPECT_EQ(store->state().quiz.me, 1);
    EXPECT_TRUE(mine->option(1)->own());
    EXPECT_EQ(tags(mine->option(1)), QStringList{"Sen"});
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(mine->option(i)->isEnabled()) << i;
    click(mine->option(2));  // the first click is final
    EXPECT_EQ(store->state().quiz.me, 1);
    EXPECT_TRUE(visible(mine->lockLine()));
    EXPECT_EQ(mine->lockLine()->text(), "Deniz cevaplayınca açılır");
    // The partner is told, without seeing the pick.
    EXPECT_TRUE(visible(theirs->yourTurn()));
    EXPECT_EQ(theirs->yourTurn()->text(), "Sevgilin cevapladı, sıra sende");
    // Neither a tag nor a disabled option may give the hidden pick away.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tags(theirs->option(i)).isEmpty()) << i;
        EXPECT_TRUE(theirs->option(i)->isEnabled()) << i;
    }

    click(theirs->option(3));
    EXPECT_EQ(store->state().quiz.partner, 3);
    EXPECT_EQ(tags(mine->option(1)), QStringList{"Sen"});
    EXPECT_EQ(tags(mine->option(3)), QStringList{"Deniz"});
    EXPECT_EQ(tags(theirs->option(3)), QStringList{"Sen"});
    EXPECT_EQ(tags(theirs->option(1)), QStringList{"Sevgilin"});
    for (QuizView* view : {mine, theirs}) {
        EXPECT_FALSE(visible(view->cheer()));
        EXPECT_TRUE(visible(view->differed()));
        EXPECT_EQ(view->differed()->text(), "Farklı düşündünüz 🙂");
        EXPECT_EQ(view->tally()->text(), "Aynı cevap: 0 / 1");
        EXPECT_FALSE(visible(view->lockLine()));
    }

    // The next question: a same pick carries both tags and a cheer.
    click(mine->next());
    // The partner picks first this time, yet on my screen my own tag still comes first.
    click(theirs->option(0));
    click(mine->option(0));
    EXPECT_EQ(tags(mine->option(0)), (QStringList{"Sen", "Deniz"}));
    EXPECT_TRUE(visible(mine->cheer()));
    EXPECT_EQ(mine->cheer()->text(), "Aynı cevap! 🎉");
    EXPECT_TRUE(visible(theirs->cheer()));
    EXPECT_EQ(mine->tally()->text(), "Aynı cevap: 1 / 2");
}

TEST_F(QuizViewTest, TheTallyCountsMatchesOverRounds) {
    // My picks 0, 1, 2, 0, 3 meet the partner's 0, 0, 2, 0, 2, so rounds one, three and four
    // match: 3 of 5. The last round is not moved on, which shows that it counts as soon as both
    // have picked.
    for (int option : {0, 1, 2, 0, 3}) {
        store->quiz(option, me);
        store->quiz(option == 3 ? 2 : (option == 1 ? 0 : option), partner);
        if (option != 3) store->nextQuiz();
    }
    auto* view = show(new QuizView(me, *store));
    EXPECT_EQ(view->tally()->text(), "Aynı cevap: 3 / 5");
}
