/*
 * Checks which texts of a shared item count as a link, what its preview shows, and how the drawer
 * limits, stores and copies its items. The drawer keeps its list under one settings key, so
 * building a second SharedDrawer stands in for a restart. Saves are counted through the hub's
 * signal, which the spy has to watch before the first add.
 */
#include "moments/SharedDrawer.h"
#include "moments/SharedItem.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SharedItem, OnlyAWholeHttpOrHttpsAddressWithAHostIsALink) {
    struct Row {
        const char* text;
        const char* link;  // null: none
    };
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
    EXPECT_EQ(photo.preview(), QString::fromUtf8("🖼️ Fotoğraf"));
    EXPECT_EQ(SharedItem{.text = "%@ <b>x</b>"}.preview(), "%@ <b>x</b>");
    EXPECT_EQ(SharedItem{}.preview(), "");
}

TEST(SharedDrawer, KeepsTheNewest20NewestFirstAndSurvivesARestart) {
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    SharedDrawer drawer;
    // The texts alternate, so i = 0 and i = 20 are both "same 0". The 21st add pushes out i = 0,
    // which leaves i = 1, "same 1", at the bottom.
    for (int i = 0; i < 21; ++i)
        drawer.add(SharedItem{.text = QString("same %1").arg(i % 2),
                              .date = QDateTime::currentDateTimeUtc()});
    ASSERT_EQ(drawer.items().size(), 20);
    EXPECT_EQ(drawer.items().first().text, "same 0") << "the 21st is on top";
    EXPECT_EQ(drawer.items().last().text, "same 1") << "the first was pushed out";
    // Index 0 holds i = 20 and index 2 holds i = 18: the same text, told apart by the id.
    EXPECT_NE(drawer.items()[0].id, drawer.items()[2].id) << "equal texts stay two entries";
    EXPECT_EQ(changed.size(), 21);

    SharedDrawer again;
    EXPECT_EQ(again.items(), drawer.items());

    const QByteArray before = Settings::bytes(Storage::key("sharedDrawer"));
    again.remove(QUuid::createUuid());
    EXPECT_EQ(changed.size(), 22) << "an unknown id still saves and announces";
    EXPECT_EQ(again.items().size(), 20);
    EXPECT_FALSE(before.isEmpty());
}

TEST(SharedDrawer, AStoredListWithOneBadElementLoadsEmptyAndIsReplacedOnTheNextAdd) {
    // The first element is good and the second has no date. One unreadable element makes the whole
    // list load empty, not just shorter.
    Settings::set(Storage::key("sharedDrawer"),
                  QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","sent":true,"date":1},
                                 {"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","sent":true}])"));
    SharedDrawer drawer;
    EXPECT_TRUE(drawer.items().isEmpty());
    drawer.add(SharedItem{.text = "x", .date = QDateTime::currentDateTimeUtc()});
    // A count of one shows that the good stored element does not come back: the add wrote a new
    // list over the old one.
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

    SharedDrawer::copy(SharedItem{.text = "ignored", .image = png});
    EXPECT_EQ(clipboard->image().size(), QSize(4, 3));
    // Bytes that do not decode as an image fall through to the text.
    SharedDrawer::copy(SharedItem{.text = "fallback", .image = QByteArray("not an image")});
    EXPECT_EQ(clipboard->text(), "fallback");
    // The clipboard still holds "fallback" here, so an item with neither image nor text has to
    // overwrite it.
    SharedDrawer::copy(SharedItem{});
    EXPECT_TRUE(clipboard->text().isEmpty());
}
