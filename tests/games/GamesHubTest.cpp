/*
 * Checks the page of game cards over a live store: the status and mark each card carries, and how
 * a game opens in place of the cards and closes again. The tests build a GamesHub for one side,
 * then change the store or click, and read the result from the hub's cards or its open screen.
 * Both sides' pages can share one store, so a move by one side shows on the other's page.
 */
#include "GameViewsFixture.h"

#include "games/GameCard.h"
#include "games/GameLinkButton.h"
#include "games/GameScreen.h"
#include "games/GamesHub.h"
#include "games/QuizView.h"
#include "games/XOXView.h"

#include <QEnterEvent>

namespace {

class GamesHubTest : public GameViewsFixture {
  protected:
    // Asks about the whole chain of parents up to the window, so a card also counts as hidden when
    // only a container around it is.
    bool visible(QWidget* w) const { return w && w->isVisibleTo(window.get()); }
};

}  // namespace

TEST_F(GamesHubTest, TheCardsShowEachGamesStatusAndMarkThoseThatWait) {
    // SetUp and TearDown both clear this setting, so the name lasts for this test alone.
    Settings::set("partnerName", "Deniz");
    store->quiz(2, partner);
    store->answerDaily("Deniz", me);
    auto* hub = show(new GamesHub(me, std::nullopt, nullptr, nullptr, *store));
    struct Row {
        GameKind kind;
        QString status;
        bool waits;
    } rows[] = {
        {GameKind::xox, "Sıra sende", false},  // nobody moved yet: not waiting
        {GameKind::daily, "Deniz cevaplayınca açılır", false},
        {GameKind::quiz, "Cevabını bekliyor", true},
        {GameKind::draw, "Konu: " + store->state().draw.prompt(), false},
        {GameKind::memory, "Sıra sende", false},
    };
    for (const Row& row : rows) {
        GameCard* card = hub->card(row.kind);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->status(), row.status) << GameKinds::rawValue(row.kind).toStdString();
        EXPECT_EQ(card->highlight(), row.waits) << GameKinds::rawValue(row.kind).toStdString();
        EXPECT_EQ(card->toolTip(), GameKinds::subtitle(row.kind));
    }
    // Two per row, in game order.
    EXPECT_LT(hub->card(GameKind::xox)->x(), hub->card(GameKind::daily)->x());
    EXPECT_EQ(hub->card(GameKind::xox)->y(), hub->card(GameKind::daily)->y());
    EXPECT_EQ(hub->card(GameKind::quiz)->x(), hub->card(GameKind::xox)->x());
    EXPECT_GT(hub->card(GameKind::quiz)->y(), hub->card(GameKind::xox)->y());
    // Five cards at two per row leave memory alone in the third row, below quiz and draw.
    EXPECT_GT(hub->card(GameKind::memory)->y(), hub->card(GameKind::draw)->y());

    // The marks follow the store; the partner's page has its own.
    store->quiz(0, me);
    // Read with no settle() in between: the mark has to be right as soon as the store call
    // returns.
    EXPECT_FALSE(hub->card(GameKind::quiz)->highlight());
    store->xox(4, me);
    GamesHub other(partner, std::nullopt, nullptr, nullptr, *store);
    EXPECT_TRUE(other.card(GameKind::xox)->highlight());
    EXPECT_TRUE(other.card(GameKind::daily)->highlight());
    EXPECT_EQ(other.card(GameKind::daily)->status(), "Cevabını bekliyor");

    // The outline turns to the accent under the pointer.
    GameCard* draw = hub->card(GameKind::draw);
    // Sent straight to the card, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(draw, &enter);
    EXPECT_TRUE(draw->hover());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(draw, &leave);
    EXPECT_FALSE(draw->hover());
}

TEST_F(GamesHubTest, ACardOpensItsGameAndTheBackButtonReturnsWithHeaderAndFooter) {
    auto* top = new QWidget;
    auto* bottom = new QWidget;
    top->setMinimumHeight(10), bottom->setMinimumHeight(10);
    auto* hub = show(new GamesHub(me, GameKind::quiz, top, bottom, *store));
    ASSERT_TRUE(hub->screen());
    EXPECT_EQ(hub->selected(), GameKind::quiz);
    EXPECT_TRUE(qobject_cast<QuizView*>(hub->screen()->game()));
    EXPECT_FALSE(visible(top));
    EXPECT_FALSE(visible(bottom));
    EXPECT_FALSE(visible(hub->card(GameKind::quiz)));

    // settle() lets the event loop run before the checks, so work the click put off is done by
    // then.
    click(hub->screen()->backButton());
    settle();
    EXPECT_FALSE(hub->selected());
    EXPECT_FALSE(hub->screen());
    EXPECT_TRUE(visible(top));
    EXPECT_TRUE(visible(bottom));
    EXPECT_TRUE(visible(hub->card(GameKind::xox)));

    click(hub->card(GameKind::xox));
    settle();
    EXPECT_EQ(hub->selected(), GameKind::xox);
    auto* xox = qobject_cast<XOXView*>(hub->screen()->game());
    // The cast gives null for any other view; stopping here keeps the click below from using it.
    ASSERT_TRUE(xox);
    // Moves made on the page are the page's side's.
    click(xox->cell(0));
    EXPECT_EQ(store->state().xox.board[0], me);
}
