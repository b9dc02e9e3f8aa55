/*
 * Plays a scripted session on the shared stores for both sides, logs what they report, and saves
 * PNG pictures of the goal and game screens into the given folder. run() goes through the games
 * first, then the outbox, the goals and the memory cards, and prints a summary. Because a missed
 * memory pair closes on a timer, the last log line and the game pictures come from a delayed
 * callback, which finally calls `then`. The run replaces what it finds: the outbox is cleared and
 * the existing goals are removed before new ones are made.
 */
#include "devtools/GameDebug.h"

#include "devtools/PartnerView.h"

#include "cloud/CoupleCloud.h"
#include "cloud/GameLine.h"
#include "games/GameScreen.h"
#include "games/GameStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsScreen.h"
#include "notes/Outbox.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "stage/Palette.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

QString quotedList(const QList<GameKind>& kinds) {
    QStringList items;
    for (GameKind k : kinds) items << "\"" + GameKinds::rawValue(k) + "\"";
    return "[" + items.join(", ") + "]";
}

// Samples the outline every 10 degrees. The loop includes i = 36, which lands on the angle of i =
// 0 again, so the line closes on itself. circle(120, 85, 50) starts at (170, 85) and reaches (120,
// 135) at i = 9.
GameLine circle(double cx, double cy, double r) {
    GameLine line;
    for (int i = 0; i <= 36; ++i) {
        const double a = i / 36.0 * 2 * std::numbers::pi;
        line.points << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return line;
}

// Makes 31 points, 6 apart, from x = 30 to x = 210. The sine swings y by 30 around 85, so the line
// stays between 55 and 115.
GameLine wave() {
    GameLine line;
    for (int i = 0; i <= 30; ++i) line.points << QPointF(30 + 6 * i, 85 + 30 * std::sin(i / 3.0));
    return line;
}

// A screen laid out in a 544 × 640 frame with a 20-point inset, aligned to
// the top, light, at 1.5 pixels per point. Written with errors ignored.
void render(QWidget* screen, const QString& path) {
    // The frame lives on the stack and becomes the parent of `screen` through the layout, so the
    // screen passed in is deleted when this function returns. Callers hand over a fresh widget and
    // keep no pointer to it.
    QWidget frame;
    // With this attribute show() still polishes and lays out the widgets, but no window appears.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Palette::background().light);
    palette.setColor(QPalette::WindowText, Palette::ink().light);
    frame.setPalette(palette);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(screen);
    layout->addStretch(1);
    frame.setFixedSize(544, 640);
    frame.show();
    // Forces the layout now, since no event loop turn comes between show() and the painting below.
    layout->activate();

    constexpr double scale = 1.5;
    // 544 × 640 points at 1.5 make 816 × 960 pixels.
    QImage image(QSize(544 * scale, 640 * scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    // With the ratio set, painting goes on in points and fills the whole image. Without it the
    // frame would cover only the top left 544 × 640 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Palette::background().light);
    frame.render(&image);
    image.save(path, "PNG");
}

}  // namespace

void GameDebug::run(const QString& dir, std::function<void()> then) {
    GameStore& games = GameStore::shared();
    // The moves alternate, starting and ending with me: me takes cells 0, 1 and 2, the partner 4
    // and 8. The winner is logged further down.
    for (auto [cell, side] : {std::pair{0, Side::me},
                              {4, Side::partner},
                              {1, Side::me},
                              {8, Side::partner},
                              {2, Side::me}}) {
        games.xox(cell, side);
    }
    games.answerDaily(T("Senin kahkahan 😄"), Side::me);
    games.answerDaily(T("Kedinin halleri"), Side::partner);
    // Both sides give the same answer, which is what the "quiz matched" value in the log looks at.
    games.quiz(0, Side::me);
    games.quiz(0, Side::partner);
    // Three closed outlines, a large one with two small ones inside it, against a single open line
    // from the partner.
    games.submitDrawing({circle(120, 85, 50), circle(100, 70, 6), circle(140, 70, 6)}, Side::me);
    games.submitDrawing({wave()}, Side::partner);

    Outbox& outbox = Outbox::shared();
    outbox.clear();
    CoupleCloud& cloud = CoupleCloud::shared();
    outbox.send(cloud, OutItem{.kind = EventKind::heart});
    outbox.send(cloud,
                OutItem{.kind = EventKind::onMyWay, .text = T("Markete uğruyorum"), .minutes = 30});
    outbox.send(cloud,
                OutItem{.kind = EventKind::note, .text = T("Akşam erken gel, seni özledim 💕")});

    // startTab() hands out a reference, so this assignment stays in force after the run has ended.
    PartnerView::startTab() = PartnerTab::inbox;

    GoalStore& goals = GoalStore::shared();
    // The loop walks a copy, because remove() changes the store's own list while the loop is
    // running.
    const QList<Goal> old = goals.goals();
    for (const Goal& g : old) goals.remove(g.id);
    goals.create("🏖️", T("Tatil kasası"), 40000);
    goals.create("🚗", T("Araba"), 250000);
    if (!goals.goals().isEmpty()) {
        // The id is copied out before the deposits, so it does not depend on the list staying
        // unchanged. The two amounts add 12500 to this one goal, from both sides.
        const QUuid first = goals.goals().first().id;
        goals.add(8000, first, Side::me);
        goals.add(4500, first, Side::partner);
    }
    QStringList lines;
    for (const Goal& g : goals.goals()) {
        // Casting to whole numbers drops any fraction and keeps large amounts out of exponent
        // notation.
        lines << "\"" + g.title + " " + QString::number(qint64(g.saved())) + "/" +
                     QString::number(qint64(g.target)) + "\"";
    }
    logLine("goals: [" + lines.join(", ") + "]");
    render(new GoalsScreen(Side::me), dir + "/goals.png");

    // Memory: a matching pair, then a miss that the store closes 1.2 s later.
    {
        // Looks for the first card with the same face as card 0 and flips both. The loop is left
        // right after the flips, as `m` refers to the live state that they change.
        const MemoryGame& m = games.state().memory;
        for (int p = 1; p < m.cards.size(); ++p) {
            if (m.cards[p] == m.cards[0]) {
                games.flip(0, Side::me);
                games.flip(p, Side::me);
                break;
            }
        }
    }
    {
        const MemoryGame& m = games.state().memory;
        // Gathers the cards nobody owns yet, so the pair just matched is not picked again.
        QList<int> free;
        for (int i = 0; i < m.cards.size(); ++i) {
            if (!m.owner.value(i)) free << i;
        }
        if (!free.isEmpty()) {
            // Takes the lowest free card and the first later one with another face. With faces A B
            // A C B and the A pair gone, the free cards are 1, 3 and 4, and the miss is 1 with 3.
            const int c = free.first();
            for (int d : free) {
                if (d > c && m.cards[d] != m.cards[c]) {
                    games.flip(c, Side::me);
                    games.flip(d, Side::me);
                    break;
                }
            }
        }
    }

    // Read right after the second flip, before the timed closing, so the open count below can
    // still include the missed pair.
    logLine("needsYou me: " + quotedList(games.needsYou(Side::me)) +
            " partner: " + quotedList(games.needsYou(Side::partner)));
    const GamesState& s = games.state();
    logLine("xox winner: " + (s.xox.winner ? Sides::rawValue(*s.xox.winner) : QString("-")) +
            " quiz matched: " + (s.quiz.matched() ? "true" : "false") + " memory score: " +
            QString::number(s.memory.scoreMe) + " " + QString::number(s.memory.scorePartner) +
            " open: " + QString::number(s.memory.open.size()));

    // 1.6 s leaves 0.4 s of slack after the store's 1.2 s closing time. `dir` and `then` are
    // captured by value, since run() has returned long before the callback starts.
    wait(1.6, [dir, then = std::move(then)] {
        const GamesState& s = GameStore::shared().state();
        logLine("after miss → memory turn: " + Sides::rawValue(s.memory.turn) +
                " open: " + QString::number(s.memory.open.size()));
        // Five games for two sides give ten files, named game_<kind>_<side>.png from the raw
        // values.
        for (GameKind kind :
             {GameKind::xox, GameKind::daily, GameKind::quiz, GameKind::draw, GameKind::memory}) {
            for (Side side : {Side::me, Side::partner}) {
                render(new GameScreen(kind, side, [] {}), dir + "/game_" +
                                                              GameKinds::rawValue(kind) + "_" +
                                                              Sides::rawValue(side) + ".png");
            }
        }
        logLine("game snapshots saved");
        // An empty `then` is allowed; calling it unchecked would throw.
        if (then) then();
    });
}
