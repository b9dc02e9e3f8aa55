/*
 * Lays out the games page and the game screens in prepared states and collects the texts that do
 * not fit. Each entry of the scene table plays real moves on a fresh store and may then act on the
 * open screen. The test opens a scene for both sides, light and dark, in each chosen language, and
 * clippedTexts() walks the visible widgets with a rule for each kind. Pictures are an extra: the
 * window is enlarged for them only after the texts were measured at the normal size.
 */
#include "GameViewsFixture.h"

#include "games/DrawView.h"
#include "games/GameCard.h"
#include "games/GameLinkButton.h"
#include "games/GamePill.h"
#include "games/GameScreen.h"
#include "games/GamesHub.h"
#include "games/QuizView.h"
#include "games/SketchPad.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QDir>
#include <QFontMetricsF>
#include <QScrollArea>

#include <functional>

namespace {

// A four-point stroke and a single dot. Only the first three points move with dx while the last
// stays at x = 210, so dx = -20 starts the stroke at x = 10 and stretches its end.
QList<GameLine> scribble(double dx) {
    return {GameLine{{{30 + dx, 40}, {80 + dx, 120}, {150 + dx, 60}, {210, 140}}},
            GameLine{{{120, 85}}}};
}

// play runs on the store before a screen exists. act is for state that lives in the view alone,
// such as a drawing in progress, and stays empty for the other scenes.
struct Scene {
    const char* name;
    std::optional<GameKind> kind;  // none: the cards
    std::function<void(GameStore&)> play;
    // What the viewer does on the open screen, if anything.
    std::function<void(GameScreen*)> act = nullptr;
};

const Scene kScenes[] = {
    {"hub-waiting", std::nullopt,
     [](GameStore& s) {
         // One move each leaves me on turn, and the partner's daily and quiz answers below wait
         // for me too, so three cards call for that side.
         s.xox(4, Side::me), s.xox(0, Side::partner);
         s.answerDaily("Deniz kenarında yürümek", Side::partner);
         s.quiz(2, Side::partner);
     }},
    {"xox-mid", GameKind::xox,
     [](GameStore& s) { s.xox(4, Side::me), s.xox(0, Side::partner), s.xox(8, Side::me); }},
    {"xox-won", GameKind::xox,
     [](GameStore& s) {
         // The turn is read again before each move, so the sides alternate: the first takes 0, 1
         // and 2, a full line, and the other 3 and 4.
         for (int cell : {0, 3, 1, 4, 2}) s.xox(cell, s.state().xox.turn);
     }},
    {"daily-mid", GameKind::daily,
     [](GameStore& s) { s.answerDaily("Seninle geçen o uzun pazar kahvaltısı", Side::partner); }},
    {"daily-open", GameKind::daily,
     [](GameStore& s) {
         s.answerDaily("Sabah kahvesini birlikte içmek", Side::me);
         s.answerDaily("Seninle geçen o uzun pazar kahvaltısı ve sonrasında yürüyüş",
                       Side::partner);
     }},
    {"quiz-mid", GameKind::quiz, [](GameStore& s) { s.quiz(1, Side::me); }},
    {"quiz-same", GameKind::quiz,
     [](GameStore& s) { s.quiz(1, Side::me), s.quiz(1, Side::partner); }},
    {"quiz-apart", GameKind::quiz,
     [](GameStore& s) {
         s.nextQuiz();
         s.quiz(0, Side::me), s.quiz(3, Side::partner);
     }},
    {"draw-mid", GameKind::draw, [](GameStore& s) { s.submitDrawing(scribble(0), Side::partner); }},
    {"draw-running", GameKind::draw, [](GameStore&) {},
     [](GameScreen* screen) {
         // The cast holds because this scene opens the draw game. After 3.6 s about 1.4 s of the
         // round are left, so the screen is measured while the countdown still runs.
         auto* view = static_cast<DrawView*>(screen->game());
         view->round().start();
         view->pad()->dragChanged({40, 30});
         view->pad()->dragChanged({90, 110});
         view->pad()->dragChanged({160, 50});
         RunLoop::advance(3.6);
     }},
    {"draw-open", GameKind::draw,
     [](GameStore& s) {
         s.submitDrawing(scribble(0), Side::partner);
         s.submitDrawing(scribble(-20), Side::me);
     }},
    {"memory-mid", GameKind::memory,
     [](GameStore& s) {
         // The layout is read from the state, so the moves work for whatever order the cards lie
         // in.
         const QList<int> cards = s.state().memory.cards;
         // The side on turn matches the first pair, then turns one more card.
         const int first = 0, twin = int(cards.indexOf(cards[0], 1));
         s.flip(first, Side::me), s.flip(twin, Side::me);
         // A match keeps the turn, so the same side may go on. It turns card 1, or card 2 if card
         // 1 was the twin just matched with card 0.
         s.flip(first == 1 || twin == 1 ? 2 : 1, Side::me);
     }},
    {"memory-won", GameKind::memory,
     [](GameStore& s) {
         const QList<int> cards = s.state().memory.cards;
         for (int i = 0; i < cards.size(); ++i) {
             // A card that has an owner is the second half of a pair taken earlier. For a card
             // without one the twin lies further on, so the search from i + 1 finds it. Each flip
             // pair matches, so one side keeps the turn to the end.
             if (s.state().memory.owner[i]) continue;
             s.flip(i, Side::me), s.flip(int(cards.indexOf(cards[i], i + 1)), Side::me);
         }
     }},
};

// Texts that do not fit where they are shown: single lines wider than their
// room, paragraphs taller than theirs, buttons narrower than their titles.
QStringList clippedTexts(QWidget* root) {
    QStringList clipped;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Pages and lines that are hidden in the current phase may not have been laid out, so
        // their sizes say nothing.
        if (!w->isVisibleTo(root->window())) continue;
        if (auto* label = qobject_cast<GameLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            // A wrapping label gets its height from its width and is judged by height; a single
            // line is judged by width, with one pixel allowed for rounding.
            const bool fits = label->hasHeightForWidth()
                                  ? label->height() >= label->heightForWidth(label->width())
                                  : label->width() >= label->sizeHint().width() - 1;
            if (!fits) clipped << label->text();
        } else if (qobject_cast<GamePill*>(w) || qobject_cast<GameLinkButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            if (button->width() < button->sizeHint().width()) clipped << button->text();
        } else if (auto* option = qobject_cast<QuizOption*>(w)) {
            // Measures the wrapped text in the button's width less 16 px; the 1000 px of height
            // only leave room for the measuring. Two lines may be used: with a line spacing of 17
            // px the limit is 35, so two lines (34) pass and three (51) do not.
            const QFontMetricsF m(option->font());
            const QRectF needed = m.boundingRect(QRectF(0, 0, option->width() - 16, 1000),
                                                 Qt::TextWordWrap, option->text());
            if (needed.height() > 2 * m.lineSpacing() + 1) clipped << option->text();
        } else if (auto* card = qobject_cast<GameCard*>(w)) {
            // The status may take two lines; the card grows for them.
            const double room = card->width() - 8 - 24 - 38 - 12 - (card->highlight() ? 20 : 0);
            // The status is measured in its own font, since a highlighted card uses a heavier
            // weight and has 20 px less room: 198 px instead of 218 on a card 300 px wide. Size,
            // weights and room have to match what the card paints, or the result says nothing
            // about the screen.
            QFont status = card->font();
            status.setPixelSize(12);
            status.setWeight(card->highlight() ? QFont::DemiBold : QFont::Normal);
            const QFontMetricsF m(status);
            const QRectF needed =
                m.boundingRect(QRectF(0, 0, room, 1000), Qt::TextWordWrap, card->status());
            // One line is measured on the status itself, so a taller fallback font, as for an
            // emoji, counts here as it does in the wrapped text. The added letters give a height
            // even for an empty status.
            const double line =
                m.boundingRect(QRectF(0, 0, 100000, 1000), 0, card->status() + "Ag").height();
            if (needed.height() > 2 * line + 1 ||
                card->height() < card->heightForWidth(card->width()))
                clipped << card->status();
        }
    }
    return clipped;
}

class GameScreensLook : public GameViewsFixture {};

}  // namespace

// Every game screen for both sides, light and dark, mid-game and finished,
// and the games page with waiting games: in every language each text fits
// the home window's width. With $ZINVO_SHOTS_DIR set, a picture of each
// goes there.
TEST_F(GameScreensLook, EveryScreenFitsItsTextsInEveryLanguageAndTheme) {
    const QString shots = qEnvironmentVariable("ZINVO_SHOTS_DIR");
    const QString previous = Lang::code();
    // The full list makes 9 languages × 13 scenes × 2 sides × 2 themes = 468 layouts; the short
    // one used for pictures makes 156.
    const QStringList languages =
        shots.isEmpty() || qEnvironmentVariableIsSet("ZINVO_SHOTS_ALL")
            ? QStringList{"tr", "en", "de", "fr", "es", "it", "ja", "ko", "zh-Hant"}
            : QStringList{"tr", "de", "ja"};
    for (const QString& language : languages) {
        Lang::setCode(language);
        for (const Scene& scene : kScenes) {
            // The key is cleared first because a new store loads what is saved there, which would
            // be the previous scene's moves.
            Settings::remove(kKey);
            store = std::make_unique<GameStore>(kKey);
            // Played once and then shown four times, so act must leave the store as it is: the
            // running draw round is dropped before its deadline and sends nothing.
            scene.play(*store);
            for (const Side side : {me, partner}) {
                for (const bool dark : {false, true}) {
                    auto* hub =
                        show(new GamesHub(side, scene.kind, nullptr, nullptr, *store), dark);
                    window->resize(kWidth, kHeight);
                    settle();
                    // Runs after the first layout, so the pad has its size when the strokes
                    // arrive. The second settle() lays out what act changed before the texts are
                    // measured.
                    if (scene.act) scene.act(hub->screen());
                    settle();
                    const QString what =
                        QString("%1-%2-%3-%4")
                            .arg(language, scene.name, side == me ? "me" : "partner",
                                 dark ? "dark" : "light");
                    // Has to come before the picture is taken, as the larger window there would
                    // give the texts more room.
                    const QStringList clipped = clippedTexts(hub);
                    EXPECT_TRUE(clipped.isEmpty())
                        << what.toStdString() << ": " << clipped.join(" | ").toStdString();
                    if (!shots.isEmpty()) {
                        // The whole screen, not only what the window shows.
                        QWidget* content = hub->scrollArea()->widget();
                        window->resize(kWidth,
                                       std::max(kHeight, content->sizeHint().height() + 40));
                        // Replaces the height just set when a game is open; the height fitted to
                        // the content stays for the page of cards.
                        if (scene.kind) window->resize(kWidth, 1000);
                        settle();
                        RunLoop::advance(0.2);  // cheers halfway up
                        window->grab().save(QDir(shots).filePath(what + ".png"));
                    }
                }
            }
        }
    }
    // The screens go before the language is put back, so none of them is open while it changes.
    window.reset();
    Lang::setCode(previous);
}
