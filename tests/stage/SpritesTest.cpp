/*
 * Checks how a pose becomes a picture on the stage: which character is chosen, how its PNGs are
 * decoded and kept, how the stored scale sizes them, and how a puppet animates the result.
 * Settings, installed characters and sprite state outlive a single test, so the fixture clears
 * them before each one. Tests that write the scale setting directly reset the sprites before
 * reading it. Plain one-colour PNGs made here are installed as drawn characters, so sizes and
 * colours can be compared exactly.
 */
#include "characters/CharacterStore.h"
#include "platform/LayerRenderer.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/Anim.h"
#include "stage/DefaultCharacter.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray png(int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return data;
}

// Each pose gets the same picture, keyed by its raw value, so a test can swap a single entry
// afterwards, as the sleep pose is swapped below.
CharacterStore::Poses allPoses(int w, int h, QColor color) {
    CharacterStore::Poses poses;
    for (Pose p : Poses::all()) poses.insert(Poses::rawValue(p), png(w, h, color));
    return poses;
}

class SpritesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* key : {"characterScale", "avatar.mine", "avatar.partner", "pairedKnown",
                                "character.partner", "character.mine"})
            Settings::remove(key);
        CharacterStore::remove(CharacterStore::Owner::partner);
        CharacterStore::remove(CharacterStore::Owner::mine);
        // The reset comes last, so that whatever the sprites read next comes from the cleared
        // settings and stores.
        Sprites::resetForTesting();
    }
};

}  // namespace

TEST(Pose, RawValuesRoundTripAndNothingElseParses) {
    ASSERT_EQ(Poses::all().size(), 18);
    for (Pose p : Poses::all()) EXPECT_EQ(Poses::fromRaw(Poses::rawValue(p)), p);
    EXPECT_EQ(Poses::fromRaw("12_catch"), Pose::catching);
    EXPECT_EQ(Poses::rawValue(Pose::armsUp), "01_arms_up");
    EXPECT_EQ(Poses::rawValue(Pose::missYou), "18_miss_you");
    // Parsing is exact: the enumerator's name, another letter case, a file suffix, a number past
    // the last pose and a leading space are all refused.
    for (const char* bad : {"catching", "12_CATCH", "12_catch.png", "", "19_dance", " 01_arms_up"})
        EXPECT_FALSE(Poses::fromRaw(bad)) << bad;
}

TEST_F(SpritesTest, ScaleReadRules) {
    struct Row {
        const char* name;
        std::optional<double> stored;
        double scale;
    };
    // Zero and negative values count as unset and give the default of 0.44, while both end presets
    // are taken as stored.
    for (const Row& row : QList<Row>{{"absent", {}, 0.44},
                                     {"zero", 0.0, 0.44},
                                     {"negative", -0.5, 0.44},
                                     {"smallest preset", 0.34, 0.34},
                                     {"largest preset", 0.54, 0.54}}) {
        Settings::remove("characterScale");
        if (row.stored) Settings::set("characterScale", *row.stored);
        // The reset follows the write, so each row's value is read afresh instead of the one left
        // by the row before.
        Sprites::resetForTesting();
        EXPECT_DOUBLE_EQ(Sprites::scale(), row.scale) << row.name;
    }
    Settings::set("characterScale", 0.34);
    Sprites::resetForTesting();
    // k is the scale relative to the smallest preset: 0.34 / 0.34 = 1, and below 0.44 / 0.34 =
    // 1.294.
    EXPECT_DOUBLE_EQ(Sprites::k(), 1.0);
    Sprites::setScale(0.44);
    EXPECT_NEAR(Sprites::k(), 1.294, 0.001);
    // setScale also writes the setting, so the new size outlasts a reset.
    EXPECT_DOUBLE_EQ(Settings::number("characterScale"), 0.44);
}

TEST_F(SpritesTest, ShownKeyForBuiltInAndDrawnCharacters) {
    EXPECT_EQ(Sprites::shownKey(), "mine:cat");  // nothing stored: own cat
    DefaultCharacters::setMine(DefaultCharacter::dog);
    EXPECT_EQ(Sprites::shownKey(), "mine:dog");
    // Once a pairing is known the partner's character is shown instead of one's own, even before
    // the partner has chosen one.
    CharacterStore::setPairedKnown(true);
    EXPECT_EQ(Sprites::shownKey(), "partner:cat");
    DefaultCharacters::setPartner(DefaultCharacter::panda);
    EXPECT_EQ(Sprites::shownKey(), "partner:panda");
    // install returns something that tests false on success, so ASSERT_FALSE here means that the
    // character was installed.
    ASSERT_FALSE(CharacterStore::install(allPoses(10, 20, Qt::red), "drawn-7",
                                         CharacterStore::Owner::partner));
    EXPECT_EQ(Sprites::shownKey(), "partner:drawn-7");

    // A forced character wins over everything, drawn ones included.
    Sprites::resetForTesting(QStringList{"zinvo", "--avatar", "panda"});
    EXPECT_EQ(Sprites::shownKey(), "forced:panda");
    EXPECT_EQ(Sprites::image(Pose::wave).size(), QImage(":/Sprites/panda/02_wave.png").size());
    // A flag without a value, or with a name in the wrong case, forces nothing, and the usual
    // choice stands.
    for (const QStringList& args :
         {QStringList{"zinvo", "--avatar"}, QStringList{"zinvo", "--avatar", "Panda"}}) {
        Sprites::resetForTesting(args);
        EXPECT_FALSE(Sprites::forced()) << args.join(' ').toStdString();
        EXPECT_EQ(Sprites::shownKey(), "partner:drawn-7");
    }
}

TEST_F(SpritesTest, DrawnCharacterInstalledBetweenTwoRequestsShowsAtTheSecond) {
    CharacterStore::setPairedKnown(true);
    const QImage builtIn = Sprites::image(Pose::wave);
    ASSERT_FALSE(builtIn.isNull());  // the built-in cat from the resources
    ASSERT_FALSE(
        CharacterStore::install(allPoses(30, 40, Qt::blue), "x", CharacterStore::Owner::partner));
    // There is no reset between the two requests, so the installation itself must make the kept
    // built-in picture give way.
    const QImage drawn = Sprites::image(Pose::wave);
    EXPECT_EQ(drawn.size(), QSize(30, 40));
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(Qt::blue));
    Sprites::setScale(0.5);
    // Sizes are the picture's pixels times the scale: 30 x 40 at 0.5 gives 15 x 20.
    EXPECT_EQ(Sprites::size(Pose::wave), QSizeF(15, 20));
}

// Decoded poses that nothing shows are let go once unused for a while; a
// pose a layer still shows, or one asked for lately, is kept.
TEST_F(SpritesTest, PosesNothingShowsAreLetGoAfterAWhile) {
    VirtualTime clock;
    // cacheKey tells one decoded picture from another, so an equal key later means that it was not
    // decoded again. Only the number is kept, so the test itself holds no copy of the picture.
    const qint64 held = Sprites::image(Pose::wave).cacheKey();
    const LayerPtr shown = Sprites::layer(Pose::wave, 1);
    const qint64 dropped = Sprites::image(Pose::kiss).cacheKey();
    RunLoop::advance(9);
    const qint64 recent = Sprites::image(Pose::hug).cacheKey();
    RunLoop::advance(2);
    // The clock is now at 11 s. Wave was last asked for 11 s ago but a layer shows it, hug was
    // asked for 2 s ago, and kiss has gone unused for 11 s with nothing showing it, so only kiss
    // is dropped.
    Sprites::image(Pose::sit);  // a newly decoded pose lets the unused ones go
    EXPECT_EQ(Sprites::image(Pose::wave).cacheKey(), held);
    EXPECT_EQ(Sprites::image(Pose::hug).cacheKey(), recent);
    EXPECT_NE(Sprites::image(Pose::kiss).cacheKey(), dropped);
}

// A PNG whose header claims a 60000 x 60000 picture (14 GB decoded).
QByteArray absurdPng() {
    // PNG's own checksum, worked out bit by bit. It has to be right, or a decoder could refuse the
    // header for its checksum before it considers the size.
    auto crc32 = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFF;
        for (char ch : data) {
            c ^= quint8(ch);
            // 0 - (c & 1) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in only when a 1 is shifted out.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    // PNG stores its integers with the highest byte first, whatever the machine's own order.
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // The length 5 is given because the bytes contain zeros, at which a plain C string would end.
    // They ask for 8 bits per channel with alpha, so 4 bytes per pixel.
    QByteArray ihdr = "IHDR" + be32(60000) + be32(60000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The length field counts only the data, 4 + 4 + 5 = 13, while the checksum also covers the
    // chunk's name, which is why ihdr includes it. No pixel data follows.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
}

TEST_F(SpritesTest, BrokenDrawnFileIsReportedNotReplacedByTheBuiltIn) {
    for (const QByteArray& content : {QByteArray("not a png"), absurdPng()}) {
        CharacterStore::setPairedKnown(true);
        ASSERT_FALSE(CharacterStore::install(allPoses(30, 40, Qt::blue), "x",
                                             CharacterStore::Owner::partner));
        // The file is spoiled after installing, so the store still knows the character and only
        // this one pose is unreadable. The second pass installs good pictures again first.
        const QString path = *CharacterStore::sprite("05_envelope", CharacterStore::Owner::partner);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Forgets pictures already decoded, so that the envelope has to be read from the spoiled
        // file.
        Sprites::resetForTesting();
        EXPECT_TRUE(Sprites::image(Pose::envelope).isNull());
        EXPECT_EQ(Sprites::imageError(Pose::envelope), "Sprite bulunamadı: 05_envelope");
        EXPECT_EQ(Sprites::image(Pose::wave).size(), QSize(30, 40));  // the others still load
    }
}

TEST_F(SpritesTest, EveryBuiltInPoseLoadsAtOneScale) {
    for (DefaultCharacter c : DefaultCharacters::all()) {
        DefaultCharacters::setMine(c);
        for (Pose p : Poses::all()) {
            // The size is asked for first, so it has to be right without a decoded picture, and
            // must then agree with the one that image() returns.
            const QSizeF sized = Sprites::size(p);  // before the pose is decoded
            const QImage img = Sprites::image(p);
            EXPECT_FALSE(img.isNull()) << DefaultCharacters::rawValue(c).toStdString() << " "
                                       << Poses::rawValue(p).toStdString();
            EXPECT_EQ(sized, QSizeF(img.size()) * Sprites::scale());
        }
    }
}

TEST_F(SpritesTest, PuppetAnimationsUseTheirKeys) {
    VirtualTime vt;
    Settings::set("characterScale", 0.5);
    Sprites::resetForTesting();
    Puppet puppet(Pose::wave, QPointF(0.5, 0), 1.0);
    const QSizeF size = puppet.size();
    EXPECT_EQ(size, Sprites::size(Pose::wave));
    EXPECT_EQ(puppet.sprite()->bounds(), puppet.holder()->bounds());
    // The anchor (0.5, 0) is the middle of the lower edge, so the sprite stands on its feet at
    // half the holder's width.
    EXPECT_EQ(puppet.sprite()->position(), QPointF(size.width() / 2, 0));

    puppet.breathe();
    EXPECT_TRUE(std::isinf(puppet.sprite()->animation("squash")->repeatCount));
    // Breathing and squashing share the key "squash", so the single squash replaces the endless
    // one. That is why no animation is left a second later.
    puppet.squash();  // ends the breathing
    const LayerAnimation* squash = puppet.sprite()->animation("squash");
    ASSERT_NE(squash, nullptr);
    EXPECT_FLOAT_EQ(squash->repeatCount, 0);
    // The puppet first goes wide and flat, then overshoots to narrow and tall before it settles.
    const auto& wide = std::get<LayerTransform>(squash->values[1]);
    const auto& tall = std::get<LayerTransform>(squash->values[2]);
    EXPECT_NEAR(wide.scaleX, 1.048, 1e-9);
    EXPECT_NEAR(wide.scaleY, 0.92, 1e-9);
    EXPECT_NEAR(tall.scaleX, 0.976, 1e-9);
    EXPECT_NEAR(tall.scaleY, 1.032, 1e-9);
    RunLoop::advance(1);
    EXPECT_FALSE(puppet.sprite()->hasAnimations());  // nothing breathes any more

    puppet.swing({0.2, -0.2}, 0.5);
    const LayerAnimation* swing = puppet.holder()->animation("swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->keyPath, "transform.rotation.z");
    // Two angles become four values, one more at each end, with a timing function for each of the
    // three gaps. An empty list leaves just the two ends.
    EXPECT_EQ(swing->values.size(), 4);
    EXPECT_EQ(swing->timingFunctions.size(), 3);
    puppet.swing({}, 0.5);
    EXPECT_EQ(puppet.holder()->animation("swing")->values.size(), 2);
}

TEST_F(SpritesTest, SetPoseGrowsAroundTheFeet) {
    CharacterStore::Poses poses = allPoses(40, 50, Qt::green);
    // Sleep is twice as high as the other poses, so a change that kept the centre in place would
    // push the feet down.
    poses["09_sleep"] = png(40, 100, Qt::green);
    ASSERT_FALSE(CharacterStore::install(poses, "y", CharacterStore::Owner::mine));
    Sprites::setScale(1.0);
    Puppet puppet(Pose::wave, QPointF(0.5, 0), 1.0);
    puppet.holder()->setPosition(QPointF(300, 20));
    const QRectF before = puppet.holder()->frame();
    puppet.setPose(Pose::sleep);
    EXPECT_DOUBLE_EQ(puppet.size().height(), 2 * before.height());
    // QRectF's bottom() is y plus height, which is the upper edge when y runs up. Taking the
    // height off again gives the lower edge, where the feet are.
    EXPECT_DOUBLE_EQ(puppet.holder()->frame().bottom() - puppet.holder()->frame().height(),
                     before.y());  // the feet stay put
    EXPECT_EQ(puppet.holder()->position(), QPointF(300, 20));
}

// Draws every built-in character at the three size presets into one picture
// (build/snapshots/puppets.png) so the stage's characters can be looked at.
TEST_F(SpritesTest, PuppetGalleryOfEveryCharacterAtEverySize) {
    const auto& presets = Sprites::sizes();
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets[0].title, "Küçük");
    const double cell = 200;
    auto root = plain();
    root->setFrame(QRectF(0, 0, cell * 5, cell * 3));
    root->setBackgroundColor(QColor(236, 239, 244));
    for (int row = 0; row < 3; ++row) {
        Sprites::setScale(presets[row].scale);
        for (int col = 0; col < 5; ++col) {
            DefaultCharacters::setMine(DefaultCharacters::all()[col]);
            auto puppet = std::make_shared<Puppet>(Pose::wave, QPointF(0.5, 0), 1.0);
            // y runs up, so row 0 needs the highest offset to land at the top of the picture. The
            // feet stand 12 pt above the cell's floor.
            puppet->holder()->setPosition(QPointF(col * cell + cell / 2, (2 - row) * cell + 12));
            root->addSublayer(puppet->holder());
            // The wave pictures are about 400 pixels high, so the 0.34 preset gives about 136 pt.
            // The tolerance of 1 allows for small differences between characters.
            EXPECT_NEAR(puppet->size().height(), 400 * presets[row].scale, 1) << row << " " << col;
        }
    }
    const QImage image = LayerRenderer::renderImage(*root, QSize(int(cell * 5), int(cell * 3)));
    const QString dir = QString(ZINVO_BUILD_DIR) + "/snapshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/puppets.png"));
    // Something was drawn in every cell's middle column.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_NE(image.pixelColor(int(col * cell + cell / 2), int(row * cell + cell - 60)),
                      QColor(236, 239, 244));
}
