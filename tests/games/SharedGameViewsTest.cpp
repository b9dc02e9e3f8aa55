/*
 * Checks the parts that the game screens share: the score line, the turn hint, the card outline
 * and the cheer. They are built here without a game, from a side and plain values, so what differs
 * between the two sides' screens can be compared directly. The developer switch and the stage
 * character outlive a test, so the tests that change them reset them afterwards.
 */
#include "GameViewsFixture.h"

#include "games/Cheer.h"
#include "games/GameColors.h"
#include "games/GameLook.h"
#include "games/ScoreLine.h"
#include "games/TurnHint.h"
#include "stage/Sprites.h"

#include <QPainter>

namespace {

class SharedGameViews : public GameViewsFixture {};

}  // namespace

TEST_F(SharedGameViews, TheScoreLineShowsTheViewersScoreFirstInTheirColour) {
    Settings::set("partnerName", "Deniz");
    struct Row {
        const char* name;
        Side side;
        QStringList texts;
    } rows[] = {
        {"the local user who leads 2 to 1", me, {"Sen 2", "—", "1 Deniz"}},
        {"the partner simulator", partner, {"Sen 1", "—", "2 Sevgilin"}},
    };
    for (const Row& row : rows) {
        ScoreLine line(row.side);
        // The scores go in as mine, then the partner's, whichever side views the line; the
        // partner's line turns 2, 1 into 1 first and 2 last.
        line.setScores(2, 1);
        EXPECT_EQ(line.texts(), row.texts) << row.name;
        const auto owners = line.owners();
        EXPECT_EQ(owners[0], row.side) << row.name;
        EXPECT_EQ(owners[1], std::nullopt) << row.name;
        EXPECT_EQ(owners[2], Sides::other(row.side)) << row.name;
    }
    EXPECT_EQ(GameColors::of(me).light, Palette::accent().light);
    EXPECT_EQ(GameColors::of(partner).light, QColor::fromRgbF(0.42f, 0.47f, 0.86f));
}

// The hint names the test panel's hot key, which only developer mode has.
TEST_F(SharedGameViews, TheTurnHintShowsOnlyToTheLocalDeveloperWhileThePartnerIsToMove) {
    struct Row {
        Side side;
        bool theirTurn, developer, shown;
    } rows[] = {{me, true, true, true},       {me, false, true, false},
                {partner, true, true, false}, {partner, false, true, false},
                {me, true, false, false},     {partner, true, false, false}};
    for (const Row& row : rows) {
        TurnHint::developerMode() = [&row] { return row.developer; };
        auto* hint = show(new TurnHint(row.side));
        hint->setTheirTurn(row.theirTurn);
        // Three conditions must hold together: my side, the partner's turn and developer mode.
        // Three of the rows fail just one of them each.
        EXPECT_EQ(hint->isVisible(), row.shown);
        EXPECT_EQ(hint->symbol(), "info.circle");
    }
    // The switch still refers to a row of the loop, so it is cleared here, which also sets up the
    // case with no switch.
    TurnHint::developerMode() = nullptr;
    auto* unwired = show(new TurnHint(me));
    unwired->setTheirTurn(true);
    EXPECT_FALSE(unwired->isVisible()) << "no developer switch installed";
}

TEST_F(SharedGameViews, AHighlightedCardIsOutlinedThickerInTheAccent) {
    EXPECT_EQ(GameLook::cardOutline(true).width, 1.5);
    EXPECT_TRUE(GameLook::cardOutline(true).accent);
    EXPECT_EQ(GameLook::cardOutline(false).width, 1);
    EXPECT_FALSE(GameLook::cardOutline(false).accent);

    // Drawn: the accent shows on the outline only when highlighted.
    auto outlineAt = [](bool highlight) {
        QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        GameLook::gameCard(p, QRectF(10, 10, 100, 60), highlight, nullptr);
        p.end();
        // The card spans x 10 to 110 with its top edge at y 10, so (60, 10) is the middle of the
        // top outline.
        return image.pixelColor(60, 10);
    };
    const QColor accent = Palette::accent().light;
    // A margin of 40 per channel allows for the outline blending with the white around it.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(outlineAt(true), accent));
    EXPECT_FALSE(near(outlineAt(false), accent));
}

TEST_F(SharedGameViews, TheCheerShowsTheArmsUpPoseOfTheCharacterNowOnStage) {
    Sprites::resetForTesting(QStringList{"zinvo", "--avatar", "cat"});
    const QImage cat = SpriteCache::armsUp();
    // QImage equality also compares the pixel format, so the file is first converted to the format
    // of the kept image.
    EXPECT_EQ(cat, QImage(":/Sprites/cat/01_arms_up.png").convertToFormat(cat.format()));
    EXPECT_EQ(SpriteCache::armsUp().cacheKey(), cat.cacheKey());  // kept

    Sprites::resetForTesting(QStringList{"zinvo", "--avatar", "panda"});
    const QImage panda = SpriteCache::armsUp();
    EXPECT_EQ(panda, QImage(":/Sprites/panda/01_arms_up.png").convertToFormat(panda.format()));
    Sprites::resetForTesting();

    // It bobs while shown, never past its two ends.
    auto* cheer = show(new Cheer("Kazandın!"));
    // Each starts at the wrong end, so the samples have to move it. Twenty steps of 0.05 s cover
    // one second, in which the bob must come near both ends.
    double low = 1, high = 0;
    for (int i = 0; i < 20; ++i) {
        RunLoop::advance(0.05);
        low = std::min(low, cheer->up()), high = std::max(high, cheer->up());
    }
    EXPECT_LT(low, 0.1);
    EXPECT_GT(high, 0.9);
    EXPECT_GE(low, 0);
    EXPECT_LE(high, 1);
}
