/*
 * Checks how clipboard content becomes one item to send, and what sending it leaves behind. The
 * first test feeds hand-made mime data to the reader and compares text, file name and thumbnail
 * size row by row. The second puts content on the real clipboard object and follows each press
 * into the shared drawer, the outbox and the toast. It starts unpaired with an empty drawer and
 * outbox, and its later counts build on the earlier presses.
 */
#include "cloud/CoupleCloud.h"
#include "moments/ClipShare.h"
#include "notes/Outbox.h"
#include "notes/SharedDrawer.h"
#include "platform/Lang.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/ImageFixtures.h"
#include "support/TestEnv.h"
#include "support/ToastText.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(int w, int h, const char* format = "PNG") {
    return ImageFixtures::solid({w, h}, Qt::darkCyan, format);
}

// Missing bytes give the invalid size -1 x -1, while bytes that do not decode give 0 x 0. A row
// that expects no thumbnail therefore fails on a broken picture as well as on a good one.
QSize imageSize(const std::optional<QByteArray>& bytes) {
    return bytes ? QImage::fromData(*bytes).size() : QSize();
}

// A PNG header claiming 60000 x 60000 pixels: far too big to decode.
QByteArray absurdPng() {
    QByteArray png = encoded(2, 2);
    // IHDR width and height sit at bytes 16..23.
    const char huge[8] = {0, 0, char(0xEA), 0x60, 0, 0, char(0xEA), 0x60};
    // The length is passed explicitly because the array begins with a zero byte, which would
    // otherwise end the string at once.
    png.replace(16, 8, QByteArray(huge, 8));
    return png;
}

}  // namespace

TEST(ClipShare, ReadsTheFirstFileThenAPictureWithoutTextThenTheTrimmedText) {
    const QString photo = TestEnv::writeFile("holiday.jpg", encoded(4000, 3000, "JPEG"));
    const QString fake = TestEnv::writeFile("broken.png", "no picture at all");
    const QString huge = TestEnv::writeFile("huge.png", absurdPng());
    const QString doc = TestEnv::writeFile("notes.pdf", "%PDF-1.4");

    // A row with none set expects no item, and its other fields are not looked at. In the other
    // rows a field left out must be empty in the item too, so a photo may not also carry its path.
    struct Row {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool none = false;
        QString text = {};
        QString fileName = {};
        QSize thumbnail = {};
    };
    const QList<Row> rows{
        {"text trimmed", [](QMimeData& d) { d.setText("  hi there \n"); }, false, "hi there"},
        {"blank text", [](QMimeData& d) { d.setText(" \n\t "); }, true},
        {"nothing", [](QMimeData&) {}, true},
        {"two files: the first one's path",
         [&](QMimeData& d) {
             // The photo comes second and must be ignored, although alone it would give a
             // thumbnail.
             d.setUrls({QUrl::fromLocalFile(doc), QUrl::fromLocalFile(photo)});
         },
         false, doc, "notes.pdf"},
        {"a photo file: a 360 x 270 thumbnail",
         [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(photo)}); },
         false,
         {},
         {},
         QSize(360, 270)},
        {"a file that claims to be an image goes as a file",
         [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(fake)}); }, false, fake, "broken.png"},
        {"an absurd picture file is not decoded: it goes as a file",
         [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(huge)}); }, false, huge, "huge.png"},
        {"a picture alone",
         [](QMimeData& d) { d.setData("image/png", encoded(100, 50)); },
         false,
         {},
         {},
         QSize(100, 50)},
        {"a picture with text sends the text",
         [](QMimeData& d) {
             d.setData("image/png", encoded(100, 50));
             d.setText("caption");
         },
         false, "caption"},
        {"an absurd picture alone is nothing",
         [](QMimeData& d) { d.setData("image/png", absurdPng()); }, true},
    };
    for (const Row& row : rows) {
        QMimeData data;
        row.fill(data);
        // Reading works on the given data alone, so these rows touch neither the clipboard nor the
        // pairing setting.
        const auto item = ClipShare::read(data);
        if (row.none) {
            EXPECT_FALSE(item) << row.name;
            continue;
        }
        ASSERT_TRUE(item) << row.name;
        EXPECT_TRUE(item->sent) << row.name;
        EXPECT_EQ(item->text.value_or(""), row.text) << row.name;
        EXPECT_EQ(item->fileName.value_or(""), row.fileName) << row.name;
        EXPECT_EQ(imageSize(item->image), row.thumbnail) << row.name;
    }
}

TEST(ClipShare, EveryPressSendsOnlyTextAndAnEmptyClipboardOrNoPairOnlyToasts) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    const QString pairedKnown = CloudProfile::current().key(CoupleCloud::kPairedKnownKey);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("https://example.org");
    // The clipboard already holds good text, so only the missing pair can stop this press.
    Settings::set(pairedKnown, false);
    ClipShare::sendCurrentClipboard();
    EXPECT_TRUE(SharedDrawer::shared().items().isEmpty());
    EXPECT_TRUE(Outbox::shared().items().isEmpty());
    EXPECT_EQ(toastText(), T("Önce sevgilinle eşleş"));

    Settings::set(pairedKnown, true);
    clipboard->setText("   ");
    ClipShare::sendCurrentClipboard();
    EXPECT_TRUE(SharedDrawer::shared().items().isEmpty());
    EXPECT_TRUE(Outbox::shared().items().isEmpty());
    EXPECT_EQ(toastText(), T("Panonda gönderilecek bir şey yok"));

    clipboard->setText("https://example.org");
    // Two presses with the same content must give two entries: nothing is merged as a duplicate or
    // held back.
    ClipShare::sendCurrentClipboard();
    ClipShare::sendCurrentClipboard();
    EXPECT_EQ(SharedDrawer::shared().items().size(), 2) << "no cool-down";
    ASSERT_EQ(Outbox::shared().items().size(), 2);
    EXPECT_EQ(Outbox::shared().items().first().kind, EventKind::clip);
    EXPECT_EQ(Outbox::shared().items().first().text, "https://example.org");

    auto* data = new QMimeData;
    data->setData("image/png", encoded(800, 400));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    clipboard->setMimeData(data);
    ClipShare::sendCurrentClipboard();
    // The newest entry comes first, so this is the picture and not one of the two links. The
    // outbox gets a fixed caption; the thumbnail itself is in the drawer.
    EXPECT_EQ(Outbox::shared().items().first().text, QString::fromUtf8("📷 Fotoğraf"))
        << "a picture is only announced";
    // 800 x 400 shrinks by 360 / 800 to 360 x 180, keeping its shape.
    EXPECT_EQ(imageSize(SharedDrawer::shared().items().first().image), QSize(360, 180));
    RunLoop::advance(3);
    // The setting outlives the test, so it is removed to leave later tests unpaired.
    Settings::remove(pairedKnown);
}
