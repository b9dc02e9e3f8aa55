/*
 * Tests the store that holds the state of all games, saves it under a settings key, merges the
 * partner's copy and announces what the user should know. An accepted local move is saved,
 * signalled and reported for upload once, while a refused one leaves no trace. applyRemote() saves
 * and signals without an upload, and returns true when this side holds something newer to send
 * back. A revision for each game decides which copy is taken, so states built by hand are bumped
 * before they are merged. Virtual time drives the pause after which a missed memory pair turns
 * back.
 */
#include "games/GameStore.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr Side me = Side::me, partner = Side::partner;
const QString kKey = "storeTest.games";

// A store on its own key with its uploads and announcements recorded.
class GameStoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before the store is made, because its constructor loads whatever the key holds.
        Settings::remove(kKey);
        Settings::remove("partnerName");
        // The announcer is shared by all stores and stays in place when a test makes a new one.
        // onLocalChange belongs to a single store, so after such a replacement uploads no longer
        // counts.
        GameStore::announcer() = [this](const QString& text) { announced << text; };
        store = std::make_unique<GameStore>(kKey);
        store->onLocalChange = [this] { ++uploads; };
    }
    void TearDown() override {
        store.reset();
        // The callback captures this fixture, which is about to be destroyed, so it must not stay
        // behind in the shared slot.
        GameStore::announcer() = nullptr;
        Settings::remove("partnerName");
    }
    // Reads back what was saved, not what the store has in memory. Both results are dereferenced
    // unchecked, so the key must already hold a complete document.
    GamesState stored() const { return *GamesState::fromJson(*Json::parse(Settings::bytes(kKey))); }

    // Comes before the store, so it is in place when SetUp() makes the store and is destroyed
    // after it.
    VirtualTime vt;
    std::unique_ptr<GameStore> store;
    QStringList announced;
    int uploads = 0;
};

}  // namespace

TEST_F(GameStoreFixture, OwnMovesAreStoredAndUploadedButNotAnnounced) {
    QSignalSpy changed(store.get(), &GameStore::changed);
    store->xox(4, me);
    EXPECT_EQ(store->state().xox.board[4], me);
    EXPECT_EQ(stored(), store->state());
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(store->state().rev(GameKind::xox).n, 1);

    store->xox(4, partner);  // refused: occupied
    store->xox(5, me);       // refused: not my turn
    // Had a refused move raised the revision, this copy would look newer in a merge although
    // nothing in it had changed.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(store->state().rev(GameKind::xox).n, 1);
}

TEST_F(GameStoreFixture, ThePartnersMovesAnnounceTheirLine) {
    Settings::set("partnerName", "Deniz");
    // The moves of a row come from both sides, but the expected lines come from the partner's
    // moves alone; the user's own moves in between add nothing.
    struct Row {
        const char* name;
        std::function<void(GameStore&)> moves;
        QStringList lines;
    } rows[] = {
        {"xox: the user is on turn",
         [](GameStore& s) { s.xox(0, me), s.xox(4, partner); },
         {"⭕️ XOX: sıra sende"}},
        {"xox: the partner wins",
         [](GameStore& s) {
             // The user takes 0, 1 and 8, the partner 3, 4 and then 5, which completes a line. The
             // partner's first two moves hand over the turn, and the third announces the win
             // instead.
             for (int cell : {0, 3, 1, 4, 8}) s.xox(cell, s.state().xox.turn);
             s.xox(5, partner);
         },
         {"⭕️ XOX: sıra sende", "⭕️ XOX: sıra sende", "⭕️ XOX: Deniz kazandı"}},
        {"xox: a draw by the partner",
         [](GameStore& s) {
             s.restartXOX();
             // After the restart the partner begins and so makes the first, third and finally
             // ninth move: 0, 2, 3, 7 and 8, with no line among them. Four of these hand over the
             // turn and the fifth fills the board, which gives five lines.
             for (int cell : {0, 1, 2, 4, 3, 5, 7, 6}) s.xox(cell, s.state().xox.turn);
             s.xox(8, partner);
         },
         {"⭕️ XOX: sıra sende", "⭕️ XOX: sıra sende", "⭕️ XOX: sıra sende",
          "⭕️ XOX: sıra sende", "⭕️ XOX: berabere"}},
        {"daily",
         [](GameStore& s) { s.answerDaily("dağ", partner), s.answerDaily("deniz", me); },
         {"💬 Deniz günün sorusunu cevapladı"}},
        {"daily revealed",
         [](GameStore& s) { s.answerDaily("deniz", me), s.answerDaily("dağ", partner); },
         {"💬 Günün sorusu: cevaplar açıldı"}},
        {"quiz", [](GameStore& s) { s.quiz(1, partner); }, {"🧩 Deniz çift testini cevapladı"}},
        {"quiz alike",
         [](GameStore& s) { s.quiz(1, me), s.quiz(1, partner); },
         {"🧩 Çift testi: aynı cevap! 🎉"}},
        {"quiz apart",
         [](GameStore& s) { s.quiz(1, me), s.quiz(2, partner); },
         {"🧩 Çift testi: cevaplar açıldı"}},
        {"draw",
         [](GameStore& s) { s.submitDrawing({}, partner); },
         {"✏️ Deniz çizdi, sıra sende"}},
        {"draw revealed",
         [](GameStore& s) { s.submitDrawing({}, me), s.submitDrawing({}, partner); },
         {"✏️ Hızlı çizim: çizimler yan yana"}},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty key and a new store, so no row sees the moves of the one
        // before.
        Settings::remove(kKey);
        store = std::make_unique<GameStore>(kKey);
        announced.clear();
        QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
        row.moves(*store);
        EXPECT_EQ(announced, row.lines) << row.name;
        // Each announced line also raises exactly one notification, and the user's own moves raise
        // none.
        EXPECT_EQ(arrived.count(), row.lines.size()) << row.name;
    }
}

TEST_F(GameStoreFixture, DailyAnswersAreTrimmedShortenedAndTakenOnce) {
    store->answerDaily(" \n\t ", me);
    EXPECT_EQ(uploads, 0);
    // 249 letters and a flag are left after trimming. The cut at 200 falls among the letters,
    // which take one UTF-16 unit each, so left(200) gives the expected text.
    const QString longAnswer = QString("ü").repeated(249) + "🇹🇷";
    store->answerDaily("  " + longAnswer + "\n", me);
    EXPECT_EQ(store->state().daily.me, longAnswer.left(200));
    // The first answer stands; the second changes nothing and is not uploaded either.
    store->answerDaily("ikinci", me);
    EXPECT_EQ(store->state().daily.me, longAnswer.left(200));
    EXPECT_EQ(uploads, 1);
    // Characters, not code units: a flag at the cut stays whole.
    store->answerDaily(QString("a").repeated(199) + "🇹🇷🇹🇷", partner);
    // 199 letters and one flag make 200 characters, but 203 UTF-16 units, as a flag takes four.
    // The second flag would be character 201 and is dropped.
    EXPECT_EQ(store->state().daily.partner, QString("a").repeated(199) + "🇹🇷");

    store->submitDrawing({}, me);
    store->submitDrawing({GameLine{{{1, 1}}}}, me);
    // The empty drawing was already an answer, so the later one is refused.
    EXPECT_EQ(store->state().draw.me, QList<GameLine>{});
}

TEST_F(GameStoreFixture, AMissedPairShowsThenTurnsBackAfterAPause) {
    GamesState s;
    // The twin of the card at position i lies at i + 6, so positions 1 and 2 are a sure miss.
    s.memory.cards = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    s.memory.turn = partner;
    // Makes this state newer than the fresh store's, so that the merge takes the prepared cards.
    s.bump(GameKind::memory);
    store->applyRemote(s);
    const qint64 before = store->state().rev(GameKind::memory).n;
    announced.clear();

    store->flip(1, partner);
    store->flip(2, partner);
    // The miss is saved with both cards up and the turn unchanged; it is settled only when the
    // pause is over.
    EXPECT_EQ(stored().memory.open, (QList<int>{1, 2}));
    EXPECT_EQ(stored().memory.turn, partner);
    EXPECT_EQ(announced, QStringList{});  // one card open, the partner still on turn: nothing
    // Checked on both sides of the limit: 0.01 s before the end the pair is still up, and at the
    // end it is down.
    RunLoop::advance(GameStore::kMissSeconds - 0.01);
    EXPECT_EQ(store->state().memory.open.size(), 2);
    RunLoop::advance(0.01);
    EXPECT_TRUE(stored().memory.open.isEmpty());
    EXPECT_EQ(stored().memory.turn, me);
    EXPECT_EQ(store->state().rev(GameKind::memory).n,
              before + 3);  // first card, shown, turned back
    EXPECT_EQ(announced, QStringList{"🃏 Hafıza kartları: sıra sende"});
    EXPECT_EQ(store->needsYou(me), QList<GameKind>{GameKind::memory});
}

TEST_F(GameStoreFixture, APairLeftFaceUpIsTurnedBackAfterALaunchOrAMerge) {
    GamesState s;
    s.memory.cards = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    s.memory.turn = partner;
    s.memory.open = {1, 2};
    s.memory.lastMover = partner;
    s.bump(GameKind::memory);

    // The partner's computer quit while its miss was showing.
    EXPECT_FALSE(store->applyRemote(s));
    RunLoop::advance(GameStore::kStrandedMissSeconds);
    EXPECT_TRUE(store->state().memory.open.isEmpty());
    EXPECT_EQ(store->state().memory.turn, me);
    // The merge itself caused no upload; turning the pair back is a change made here, so it is
    // sent.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(announced.last(), "🃏 Hafıza kartları: sıra sende");

    // This computer quit during its own miss: the next launch turns it back.
    Settings::set(kKey, Json::serialize(s.swapped().toJson()));
    // swapped() exchanges the sides, so the open pair and the turn now belong to me, and the new
    // store finds that state under its key. Once the pair is turned back, the turn goes to the
    // partner.
    store = std::make_unique<GameStore>(kKey);
    RunLoop::advance(GameStore::kStrandedMissSeconds);
    EXPECT_TRUE(store->state().memory.open.isEmpty());
    EXPECT_EQ(store->state().memory.turn, partner);

    // The partner turned it back first: nothing more happens here.
    store = std::make_unique<GameStore>(kKey);
    store->applyRemote(s);
    // This is the partner's copy after it turned the pair back itself: the same cards, the miss
    // settled and one revision more than s.
    GamesState settled = s;
    settled.memory.settleMiss();
    settled.bump(GameKind::memory);
    store->applyRemote(settled);
    // Taken after the merge; a second turning back would raise it during the wait that follows.
    const GamesState::Rev rev = store->state().rev(GameKind::memory);
    RunLoop::advance(GameStore::kStrandedMissSeconds);
    EXPECT_EQ(store->state().rev(GameKind::memory), rev);
}

TEST_F(GameStoreFixture, NeedsYouAndStatusLines) {
    Settings::set("partnerName", "Deniz");
    // A fresh state calls for nobody, although me is already on turn in xox, as the status below
    // says. Being on turn in a game without moves does not count as a wait.
    EXPECT_TRUE(store->needsYou(me).isEmpty());
    EXPECT_TRUE(store->needsYou(partner).isEmpty());
    EXPECT_EQ(store->status(GameKind::draw, me),
              "Konu: " + store->state().draw.prompt());  // Turkish: the topic as it is
    EXPECT_EQ(store->status(GameKind::xox, me), "Sıra sende");
    EXPECT_EQ(store->status(GameKind::xox, partner), "Sevgilin oynuyor");

    store->xox(4, me);
    store->answerDaily("deniz", me);
    store->quiz(0, partner);
    store->submitDrawing({}, partner);
    // Each side is called for the games in which the other has moved and it has not: the partner
    // for xox and the daily question, me for the quiz and the drawing.
    EXPECT_EQ(store->needsYou(partner), (QList<GameKind>{GameKind::xox, GameKind::daily}));
    EXPECT_EQ(store->needsYou(me), (QList<GameKind>{GameKind::quiz, GameKind::draw}));
    EXPECT_EQ(store->status(GameKind::xox, me), "Deniz oynuyor");
    EXPECT_EQ(store->status(GameKind::daily, me), "Deniz cevaplayınca açılır");
    EXPECT_EQ(store->status(GameKind::daily, partner), "Cevabını bekliyor");
    EXPECT_EQ(store->status(GameKind::quiz, partner), "Sevgilin cevaplayınca açılır");
    EXPECT_EQ(store->status(GameKind::draw, partner), "Sevgilin çizince açılır");
    store->quiz(0, me);
    EXPECT_EQ(store->status(GameKind::quiz, me), "Aynı cevap 🎉");

    GamesState s = store->state();
    // With an owner on all twelve cards the game is over, and the result comes from the scores, 3
    // to 3. The owner list names only me, so counting it would give a different result.
    s.memory = MemoryGame{.cards = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5},
                          .owner = QList<std::optional<Side>>(12, me),
                          .scoreMe = 3,
                          .scorePartner = 3};
    s.xox.winner = partner;
    // Both games changed in the copy by hand need a bump of their own, as revisions are kept for
    // each game. The xox winner is set directly, without a winning board.
    s.bump(GameKind::memory);
    s.bump(GameKind::xox);
    store->applyRemote(s);
    EXPECT_EQ(store->status(GameKind::memory, partner), "Berabere");
    EXPECT_EQ(store->status(GameKind::xox, me), "Deniz kazandı");
    EXPECT_EQ(store->status(GameKind::xox, partner), "Kazandın 🎉");

    EXPECT_EQ(GameStore::name(me, me), "Sen");
    EXPECT_EQ(GameStore::name(partner, me), "Deniz");
    // The stored name is the partner's, so it does not appear on the partner's own screen; there
    // the user gets the general word.
    EXPECT_EQ(GameStore::name(me, partner), "Sevgilin");
    Settings::remove("partnerName");
    EXPECT_EQ(GameStore::name(partner, me), "Sevgilin");
}

TEST_F(GameStoreFixture, ApplyRemoteMergesStoresWithoutUploadAndAnnouncesNewWaits) {
    GamesState remote = store->state();
    remote.daily.set("dağ", partner);
    remote.bump(GameKind::daily);
    QSignalSpy changed(store.get(), &GameStore::changed);
    // False, because nothing here is newer than the copy that came in and there is nothing to send
    // back.
    EXPECT_FALSE(store->applyRemote(remote));
    EXPECT_EQ(store->state().daily.partner, "dağ");
    EXPECT_EQ(stored(), store->state());
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(announced, QStringList{"💬 Günün sorusu: sıra sende"});
    store->applyRemote(remote);
    EXPECT_EQ(announced.size(), 1);  // it was already waiting

    // A newer local quiz stays and asks to be sent again.
    store->quiz(3, me);
    // Changed without a bump, so this copy's quiz revision stays behind the one the local choice
    // has just raised, and the partner's choice in it is not taken.
    remote.quiz.choose(1, partner);
    EXPECT_TRUE(store->applyRemote(remote));
    EXPECT_EQ(store->state().quiz.me, 3);
    EXPECT_EQ(store->state().quiz.partner, std::nullopt);
}

TEST_F(GameStoreFixture, ResetStoresAFreshStateWithoutUpload) {
    store->xox(0, me);
    // Forgets the upload of the move above, so that the count below belongs to reset() alone.
    uploads = 0;
    store->reset();
    // A fresh state has no revisions at all, which tells it apart from one in which a game was
    // played.
    EXPECT_EQ(store->state().revs, std::nullopt);
    EXPECT_EQ(stored().xox, XOXGame{});
    EXPECT_EQ(uploads, 0);

    // An unreadable stored document gives a fresh state.
    Settings::set(kKey, QByteArray("{\"xox\":"));
    EXPECT_EQ(GameStore(kKey).state().revs, std::nullopt);
}

TEST_F(GameStoreFixture, APartnersDailyAnswerIsCutToTheLengthOfOneTypedHere) {
    GamesState remote = store->state();
    // Set on the record itself, which does not shorten, so the text passes by the limit in
    // answerDaily() and the merge has to cut it.
    remote.daily.set(QString(100'000, QChar('x')), partner);
    remote.bump(GameKind::daily);
    store->applyRemote(remote);
    EXPECT_EQ(store->state().daily.partner, QString(GameStore::kMaxAnswer, QChar('x')));
    // The saved copy has to be the short one too, or the next launch would load the long text.
    EXPECT_EQ(stored().daily.partner, store->state().daily.partner);
}
