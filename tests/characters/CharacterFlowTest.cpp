/*
 * Drives CharacterFlow through creating, putting away, restoring and failing, and through the ways
 * a photo can arrive. A test takes the flow from SetUp, fills the form with ready(), calls start()
 * and waits with runEnds(). The screen and the installed character are checked separately because
 * they can differ: after newPhoto() the form shows while the character stays installed. The
 * progress test replaces the real run with its own task and moves virtual time by hand.
 */
#include "CharacterFixture.h"

#include "characters/CharacterFlow.h"
#include "characters/CharacterStore.h"

#include "support/TestEnv.h"

#include <cmath>

using namespace charactertest;
using Screen = CharacterFlow::Screen;

namespace {

class CharacterFlowTest : public CharacterFixture {
  protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        flow = std::make_unique<CharacterFlow>(*exchange, *cloud, false);
    }
    void TearDown() override {
        // The flow was built on the exchange and the cloud, so it goes before the base class
        // resets them.
        flow.reset();
        CharacterFixture::TearDown();
    }
    // A photo with consent, ready for the create button.
    void ready(QSize size = {480, 640}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(110, 140, 170));
        flow->takeImage(image);
        // The consent is toggled, not set, so ready() needs a flow whose consent is still off.
        flow->toggleConsent();
        ASSERT_TRUE(flow->canCreate());
    }
    // The condition also holds before a run begins, so this means something only after start(),
    // which enters the generating state at once.
    bool runEnds() {
        return waitUntil([&] { return !flow->generating(); }, 20000);
    }

    std::unique_ptr<CharacterFlow> flow;
};

}  // namespace

TEST_F(CharacterFlowTest, ACreatedCharacterShowsItsResultAndCanBePutAwayAndBroughtBack) {
    EXPECT_EQ(flow->screen(), Screen::form);
    EXPECT_EQ(flow->createTitle(), "Önce fotoğrafını ekle");
    ready();
    EXPECT_EQ(flow->createTitle(), "Karakterimi oluştur");
    flow->start();
    EXPECT_EQ(flow->screen(), Screen::generating);
    EXPECT_EQ(flow->progress(), 0);
    ASSERT_TRUE(runEnds());

    // The flow's message is printed on failure, since it holds the reason a run ended on the form.
    EXPECT_EQ(flow->screen(), Screen::result) << flow->message().value_or("").toStdString();
    EXPECT_EQ(flow->progress(), 1);
    EXPECT_EQ(flow->mineID(), CharacterStore::installedID(CharacterStore::Owner::mine));
    // Success clears the photo and the consent, so another character needs both again. A failed
    // run keeps them.
    EXPECT_TRUE(flow->photo().isNull());
    EXPECT_FALSE(flow->consent());
    // Kept as a copy, because the steps below check that this same id moves from installed to
    // previous and back.
    const QString drawn = *flow->mineID();

    await(flow->backToBuiltIn());
    EXPECT_EQ(flow->screen(), Screen::form);
    EXPECT_EQ(flow->message(), "Hazır karaktere dönüldü.");
    EXPECT_EQ(flow->previousID(), drawn);
    EXPECT_FALSE(CharacterStore::installedID(CharacterStore::Owner::mine));

    await(flow->restore(*flow->previousID()));
    EXPECT_EQ(flow->screen(), Screen::result);
    // Restoring also clears the notice that backToBuiltIn() left.
    EXPECT_FALSE(flow->message());
    EXPECT_EQ(CharacterStore::installedID(CharacterStore::Owner::mine), drawn);

    // "New photo" shows the empty form and keeps the character until replaced.
    flow->newPhoto();
    EXPECT_EQ(flow->screen(), Screen::form);
    EXPECT_EQ(CharacterStore::installedID(CharacterStore::Owner::mine), drawn);
    flow->keepCurrent();
    EXPECT_EQ(flow->screen(), Screen::result);

    // A new window asks for the newest earlier character.
    CharacterFlow fresh(*exchange, *cloud, true);
    await(fresh.findPrevious());
    EXPECT_EQ(fresh.previousID(), drawn);
    EXPECT_EQ(fresh.screen(), Screen::form);  // "--character-form"
}

TEST_F(CharacterFlowTest, AFailedRunReturnsToTheFormWithThePhotoAndConsentKept) {
    // Each row breaks the run at another point. The 20 × 20 photo still passes canCreate(), so the
    // refusal comes from the backend itself. The second row cans a 429 answer, and the third loses
    // the answer to a storage listing.
    struct Row {
        const char* name;
        QSize photo;
        std::function<void()> sabotage;
        std::optional<QString> message;  // none: any text
    } rows[] = {
        {"refused by the server", {20, 20}, [] {}, "Fotoğrafın boyutları uygun değil."},
        {"too many requests",
         {480, 640},
         [this] {
             // Only the character function gets the canned answer; nullopt for other paths means
             // there is none for them.
             proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
                 if (seen.path() != "/functions/v1/character") return std::nullopt;
                 return json(QJsonObject{{"message",
                                          "Çok fazla karakter isteği. Bir dakika "
                                          "sonra tekrar dene."}},
                             429);
             };
         },
         "Çok fazla karakter isteği. Bir dakika sonra tekrar dene."},
        {"the server stops answering mid-way",
         {480, 640},
         [this] {
             proxy->loseAnswer = [](const Seen& seen) {
                 return seen.path() == "/storage/v1/object/list/characters";
             };
         },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row before leaves its photo and consent in the flow, and ready() would then toggle
        // the consent off, so each row takes a new flow.
        flow = std::make_unique<CharacterFlow>(*exchange, *cloud, false);
        // The proxy outlives the flow, so its hooks are cleared by hand. Otherwise the canned 429
        // would also end the third row.
        proxy->answer = nullptr;
        proxy->loseAnswer = nullptr;
        row.sabotage();
        ready(row.photo);
        flow->start();
        ASSERT_TRUE(runEnds());
        EXPECT_EQ(flow->screen(), Screen::form);
        ASSERT_TRUE(flow->message());
        if (row.message) {
            EXPECT_EQ(*flow->message(), *row.message);
        }
        EXPECT_FALSE(flow->message()->isEmpty());
        EXPECT_FALSE(flow->photo().isNull());
        EXPECT_TRUE(flow->consent());
        // A run that fails part of the way must not leave a character installed.
        EXPECT_FALSE(CharacterStore::installedID(CharacterStore::Owner::mine));
    }
}

TEST_F(CharacterFlowTest, ProgressCreepsTowards95PercentWhileTheRunLasts) {
    VirtualTime time;
    bool finish = false;
    // This task stands in for a real run: it lasts until the test sets finish, which it looks at
    // once per Delay(1).
    flow->run([&]() -> Task<CharacterExchange::Result<void>> {
        while (!finish) co_await Delay(1, flow.get());
        co_return {};
    });
    RunLoop::advance(60);
    // The 60 units hold 120 steps, each covering 1.2 % of the distance left to 0.95. That gives
    // 0.95 × (1 - 0.235), about 0.727.
    EXPECT_NEAR(flow->progress(), 0.95 * (1 - std::pow(0.988, 120)), 1e-6);
    RunLoop::advance(60);
    // After 240 steps about 0.055 of the distance is left, so progress is 0.95 × 0.945, about
    // 0.898.
    EXPECT_NEAR(flow->progress(), 0.898, 0.001);
    finish = true;
    // The task sees finish only when its current Delay(1) runs out, so time has to move once more.
    // Progress then jumps to 1.
    RunLoop::advance(1);
    EXPECT_EQ(flow->progress(), 1);
    EXPECT_FALSE(flow->generating());
}

TEST_F(CharacterFlowTest, DroppedFilesReplaceThePhotoOrExplainWhyNot) {
    const auto file = [](const QString& name, const QByteArray& data) {
        return TestEnv::writeFile("flow-" + name, data);
    };
    // The literal is split because "\x18f" would be read as one hex escape. The length of 12 keeps
    // the zero bytes at the front, which would otherwise end the string.
    const QString video = file("clip.mp4", QByteArray("\0\0\0\x18"
                                                      "ftypmp42",
                                                      12) +
                                               QByteArray(64, 0));
    await(flow->takeDroppedFile(video));
    EXPECT_EQ(flow->message(), "Video kullanılamıyor. Karakter için bir fotoğraf seç.");
    EXPECT_TRUE(flow->photo().isNull());
    await(flow->takeDroppedFile(file("me.jpg", photo())));
    EXPECT_FALSE(flow->photo().isNull());
    // An accepted drop clears the message left by the video.
    EXPECT_FALSE(flow->message());
    await(flow->takeDroppedFile(file("doc.pdf", "%PDF-1.4 not a photo")));
    EXPECT_EQ(flow->message(), "Bu dosya fotoğraf değil. Karakter için bir fotoğraf seç.");
    EXPECT_FALSE(flow->photo().isNull());  // the earlier photo stays
    // Picked through the dialog, a photo leaves the message as it was.
    const QImage before = flow->photo();
    await(flow->takePickedFile(
        file("other.png", ImageFixtures::encoded(QImage(64, 64, QImage::Format_RGB32)))));
    // The dropped photo was 300 × 400 and this one is 64 × 64, so a different size shows that it
    // was replaced.
    EXPECT_NE(flow->photo().size(), before.size());
    EXPECT_TRUE(flow->message());
}
