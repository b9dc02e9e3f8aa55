/*
 * Checks what a shared item offers as link and preview, and how the drawer keeps such items. The
 * drawer stores its list in one JSON file and each accepted picture in a file of its own, at a
 * path worked out from the item's id. Drawers made one after another read the same files, so a
 * second one shows what a restart would load. Tests for a list still held in the settings remove
 * the drawer's file first.
 */
#include "notes/SharedDrawer.h"
#include "notes/SharedItem.h"
#include "platform/DataFile.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/DamagedFiles.h"
#include "support/ImageFixtures.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SharedItem, OnlyAWholeHttpOrHttpsAddressWithAHostIsALink) {
    struct Row {
        const char* text;
        const char* link;  // null: none
    };
    // Space around the address is trimmed, but words around it make the text no link. Scheme and
    // host come back in lower case. The names httpx and http-evil both begin with http, so
    // comparing only the start of the scheme would let them through.
    const Row rows[] = {
        {"http://example.org", "http://example.org"},
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"HTTPS://Example.org/x", "https://example.org/x"},
        {"  https://example.org/tr\n", "https://example.org/tr"},
        {"httpx://example.org", nullptr},
        {"http-evil://example.org", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.org/file", nullptr},
        {"http://", nullptr},
        {"https:///path/only", nullptr},
        {"/home/me/notes.txt", nullptr},
        {"look at https://example.org today", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SharedItem item{.text = QString::fromUtf8(row.text)};
        const auto link = item.link();
        if (row.link) {
            ASSERT_TRUE(link.has_value()) << row.text;
            EXPECT_EQ(link->toString().toStdString(), row.link) << row.text;
        } else {
            EXPECT_FALSE(link.has_value()) << row.text;
        }
    }
    EXPECT_FALSE(SharedItem{}.link().has_value()) << "no text, no link";
}

TEST(SharedItem, PreviewPrefersTheFileNameThenThePhotoThenTheText) {
    const SharedItem file{.text = "/tmp/a b.pdf", .fileName = "a b.pdf"};
    EXPECT_EQ(file.preview(), QString::fromUtf8("📄 a b.pdf"));
    const SharedItem photo{.text = "words", .image = QByteArray("png")};
    // The bytes are no real PNG: having an image is enough for the label, and nothing is decoded
    // for it.
    EXPECT_EQ(photo.preview(), QString::fromUtf8("🖼️ Fotoğraf"));
    // Placeholders and tags in the text come back as they are, neither filled in nor read as
    // markup.
    EXPECT_EQ(SharedItem{.text = "%@ <b>x</b>"}.preview(), "%@ <b>x</b>");
    EXPECT_EQ(SharedItem{}.preview(), "");
}

namespace {

QString drawerPath() {
    return Storage::folder() + "/" + Storage::key("sharedDrawer") + ".json";
}

// The drawer's file as the next launch reads it.
QByteArray drawerFile() {
    // Writes may still be waiting, so they are flushed before the file is read. A missing file
    // reads as empty bytes.
    DataFile::flush();
    return DataFile::read(drawerPath()).value_or(QByteArray());
}

}  // namespace

TEST(SharedDrawer, KeepsTheNewest20NewestFirstAndSurvivesARestart) {
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    SharedDrawer drawer;
    for (int i = 0; i < 21; ++i)
        drawer.add(SharedItem{.text = QString("same %1").arg(i % 2),
                              .date = QDateTime::currentDateTimeUtc()});
    ASSERT_EQ(drawer.items().size(), 20);
    // The last add has i = 20 and an even number gives "same 0". The first, i = 0, fell out, so
    // the oldest kept is i = 1, "same 1".
    EXPECT_EQ(drawer.items().first().text, "same 0") << "the 21st is on top";
    EXPECT_EQ(drawer.items().last().text, "same 1") << "the first was pushed out";
    // Places 0 and 2 hold i = 20 and i = 18, which share a text; their ids must still differ, or
    // removing one by id could take the other.
    EXPECT_NE(drawer.items()[0].id, drawer.items()[2].id) << "equal texts stay two entries";
    EXPECT_EQ(changed.size(), 21);

    SharedDrawer again;
    EXPECT_EQ(again.items(), drawer.items());

    const QByteArray before = drawerFile();
    again.remove(QUuid::createUuid());
    EXPECT_EQ(changed.size(), 22) << "an unknown id still saves and announces";
    EXPECT_EQ(again.items().size(), 20);
    EXPECT_FALSE(before.isEmpty());
}

TEST(SharedDrawer, AStoredListWithOneBadElementLoadsEmptyAndIsReplacedOnTheNextAdd) {
    ASSERT_TRUE(DataFile::remove(drawerPath()));  // an older build's settings
    Settings::set(Storage::key("sharedDrawer"),
                  QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sent":true,"date":1},
                                 {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","sent":true}])"));
    // The second element has no date. The first is complete, yet it isn't kept either: the list
    // loads whole or not at all.
    SharedDrawer drawer;
    EXPECT_TRUE(drawer.items().isEmpty());
    drawer.add(SharedItem{.text = "x", .date = QDateTime::currentDateTimeUtc()});
    // A new drawer finds the added item alone, so the unreadable list is not read a second time.
    EXPECT_EQ(SharedDrawer().items().size(), 1);
}

TEST(SharedDrawer, CopyPutsTheImageElseTheText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");

    // The image wins over the text when it can be read, and the text is used when it can't.
    SharedDrawer::copy(SharedItem{.text = "ignored", .image = png});
    EXPECT_EQ(clipboard->image().size(), QSize(4, 3));
    SharedDrawer::copy(SharedItem{.text = "fallback", .image = QByteArray("not an image")});
    EXPECT_EQ(clipboard->text(), "fallback");
    // An empty item still replaces what was there. The previous copy left "fallback" on the
    // clipboard, so the check below would notice if nothing had been put.
    SharedDrawer::copy(SharedItem{});
    EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST(SharedDrawer, APictureIsAPrivateFileOfItsOwnAndTheListHoldsOnlyItsName) {
    const QByteArray photo = ImageFixtures::solid({1200, 800}, Qt::darkCyan, "JPEG");
    SharedDrawer drawer;
    const SharedItem item{.text = "Geçen yaz", .image = photo, .date = RunLoop::now()};
    ASSERT_TRUE(drawer.add(item));

    const QString path = SharedDrawer::imagePath(item.id);
    EXPECT_TRUE(path.startsWith(Storage::folder() + "/"));
    // Only the owner may read or write the picture, and the next check shows its bytes are kept as
    // given, not encoded anew.
    EXPECT_EQ(DamagedFiles::mode(path), 0600);
    EXPECT_EQ(DataFile::read(path), photo);
    const QByteArray stored = drawerFile();
    EXPECT_LT(stored.size(), 2000) << "the picture is not in the list";
    // Base64 turns each 3 bytes into 4 characters, so the first 60 bytes give exactly 80 without
    // padding. Those would stand unchanged at the start of the whole picture's encoding, which
    // makes them a valid thing to search for.
    EXPECT_FALSE(stored.contains(photo.left(60).toBase64()));
    EXPECT_TRUE(stored.contains(item.id.toString(QUuid::WithoutBraces).toLatin1()));

    EXPECT_EQ(SharedDrawer().items(), drawer.items()) << "read back from its file";
    // The list and the picture are separate files, so removing an entry has to delete both parts
    // or the picture would stay behind.
    drawer.remove(item.id);
    EXPECT_FALSE(QFile::exists(path)) << "its file goes with it";
}

TEST(SharedDrawer, OnlyPicturesWithinItsSizeAreKeptAndTheRestIsRefusedFromTheHeader) {
    // At 1000 by 1000 the sides are within the drawer's size, so a check of the dimensions alone
    // would accept it. The cost lies in the 3000 scans a decoder would have to work through.
    const QByteArray scans = ImageFixtures::manyScans(
        ImageFixtures::progressiveJpeg(ImageFixtures::noise({1000, 1000})), 3000);
    struct Row {
        const char* name;
        QByteArray image;
        bool kept;
    };
    // The accepted sides go up to 1200, and 1201 is one too many. The padded file is a valid small
    // JPEG followed by 14 MiB of zeros, so its dimensions alone would pass. The claimed 30000 by
    // 30000 would need about 3.6 GB at four bytes a pixel, so it has to be refused before memory
    // is set aside for it.
    const std::vector<Row> rows{
        {"a photo of the largest size", ImageFixtures::solid({1200, 900}, Qt::red, "JPEG"), true},
        {"a clip thumbnail", ImageFixtures::solid({40, 30}, Qt::red), true},
        {"14 KB that are no picture", QByteArray(14 * 1024, 'x'), false},
        {"a small picture padded to 14 MB",
         ImageFixtures::solid({40, 30}, Qt::red, "JPEG") + QByteArray(14 << 20, '\0'), false},
        {"a side over the drawer's size", ImageFixtures::solid({1201, 20}, Qt::red), false},
        {"a header claiming a huge picture", ImageFixtures::pngClaiming({30000, 30000}), false},
        {"a JPEG of thousands of scans", scans, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SharedDrawer drawer;
        const qsizetype before = drawer.items().size();
        const SharedItem item{.text = "words", .image = row.image, .date = RunLoop::now()};
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(drawer.add(item), row.kept);
        if (!row.kept) {
            // The time limit is checked for refusals only; a picture that is kept may take longer.
            EXPECT_LT(clock.elapsed(), 500) << "refused without decoding";
        }
        // An accepted item adds one until the list is full; at 20 the length stays, as the oldest
        // makes room. A refused one must leave both the list and the folder unchanged.
        EXPECT_EQ(drawer.items().size(), row.kept ? std::min<qsizetype>(before + 1, 20) : before);
        EXPECT_EQ(QFile::exists(SharedDrawer::imagePath(item.id)), row.kept);
    }
}

TEST(SharedDrawer, AListAnEarlierVersionKeptInTheSettingsMovesToItsFileWithItsPictures) {
    const QByteArray png = ImageFixtures::solid({40, 30}, Qt::blue);
    const QString photo = "6F9619FF-8B86-D011-B42D-00C04FC964F1";
    // A member without a value is left out and not written as null, so each entry has just the
    // keys its case needs.
    auto entry = [](const QString& id, std::optional<QString> text, std::optional<QByteArray> image,
                    std::optional<QString> file = {}) {
        QJsonObject o{{"id", id}, {"sent", false}, {"date", 1}};
        if (text) o["text"] = *text;
        if (image) o["image"] = QString::fromLatin1(image->toBase64());
        if (file) o["imageFile"] = *file;
        return o;
    };
    ASSERT_TRUE(DataFile::remove(drawerPath()));
    Settings::set(
        Storage::key("sharedDrawer"),
        QJsonDocument(
            QJsonArray{
                entry(photo, "bir", png),
                entry("6F9619FF-8B86-D011-B42D-00C04FC964F2", "iki", QByteArray(20000, 'x')),
                entry("6F9619FF-8B86-D011-B42D-00C04FC964F3", {}, QByteArray(20000, 'x')),
                entry("6F9619FF-8B86-D011-B42D-00C04FC964F4", "dört", {}, "../../zinvo.ini"),
                entry("6F9619FF-8B86-D011-B42D-00C04FC964F5", "beş", {}),
            })
            .toJson(QJsonDocument::Compact));

    // Loading alone carries out the move. This drawer is gone at the end of the line, so the
    // checks on the settings and files below see what it left behind.
    const QList<SharedItem> items = SharedDrawer().items();
    ASSERT_EQ(items.size(), 4) << "a photo that is no picture and has no words is dropped";
    EXPECT_EQ(items[0].image, png);
    EXPECT_EQ(items[0].text, "bir");
    EXPECT_EQ(items[1].text, "iki");
    EXPECT_FALSE(items[1].image) << "no picture: the words stay";
    // The third entry was dropped, so index 2 is the fourth one, whose file name climbs out of the
    // folder. It loses the picture but stays in the list with its words.
    EXPECT_FALSE(items[2].image) << "a file name not its own is never followed";
    EXPECT_EQ(items[3].text, "beş");

    EXPECT_FALSE(Settings::contains(Storage::key("sharedDrawer"))) << "read there once";
    const QByteArray stored = drawerFile();
    // The quotes belong to the search: they match the old key exactly, while a key such as
    // imageFile may still appear.
    EXPECT_FALSE(stored.contains("\"image\"")) << stored.constData();
    EXPECT_LT(stored.size(), 2000);
    EXPECT_EQ(DataFile::read(SharedDrawer::imagePath(QUuid::fromString(photo))), png);
    EXPECT_EQ(DamagedFiles::mode(SharedDrawer::imagePath(QUuid::fromString(photo))), 0600);
    EXPECT_EQ(SharedDrawer().items(), items) << "the moved list reads back the same";
}
