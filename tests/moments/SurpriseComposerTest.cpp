/*
 * Follows a surprise from the composer to the card that shows a received photo. The composer
 * gathers text, lines and a photo, hands them to a callback as one Surprise and clears itself only
 * if that returns true. On the receiving side, SurpriseReveal decodes the photo off the main
 * thread, so the tests wait for the card before they look at it, then move virtual time to check
 * its slide and its end. The shared drawer and the report hook are global state: the drawer is
 * compared with its earlier size, and the hook is put back.
 */
#include "moments/PhotoCard.h"
#include "moments/SurpriseComposer.h"
#include "moments/SurpriseReveal.h"
#include "notes/SharedDrawer.h"
#include "support/FakeDesktop.h"
#include "support/ImageFixtures.h"
#include "support/LocalBackend.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Gives encoded bytes rather than a QImage, since that is the form in which the composer and
// Surprise hold a photo.
QByteArray jpeg(int w, int h) {
    return ImageFixtures::solid({w, h}, Qt::darkMagenta, "JPEG");
}

}  // namespace

TEST(SurpriseComposer, OnlyAnAcceptedSendEmptiesTheComposer) {
    bool accept = false;
    QList<Surprise> sent;
    // The callback's result is the composer's only sign that the send went through. `accept` is
    // captured by reference, so the same composer can be refused first and accepted later.
    SurpriseComposer composer("send", [&](const Surprise& s) {
        sent << s;
        return accept;
    });

    composer.setDrawing(true);
    composer.send();
    EXPECT_TRUE(sent.isEmpty()) << "the pad on but nothing drawn, typed or chosen";

    composer.setText("  merhaba \n");
    composer.setLines({GameLine{{QPointF(1, 1), QPointF(5, 5)}}});
    composer.setPhoto(jpeg(20, 10));
    composer.send();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].text, "merhaba");
    EXPECT_EQ(sent[0].lines->size(), 1);
    EXPECT_TRUE(sent[0].photo);
    // Trimming happens on the Surprise that is sent; the composer's own text keeps its blanks and
    // line break, so a refused send loses nothing the user typed.
    EXPECT_EQ(composer.text(), "  merhaba \n") << "refused by the cool-down: all kept";
    EXPECT_EQ(composer.lines().size(), 1);
    EXPECT_TRUE(composer.photo());
    EXPECT_TRUE(composer.drawing());

    accept = true;
    composer.send();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(composer.text().isEmpty());
    EXPECT_TRUE(composer.lines().isEmpty());
    EXPECT_FALSE(composer.photo());
    EXPECT_FALSE(composer.drawing());

    composer.setDrawing(true);
    composer.setLines({GameLine{{QPointF(2, 2)}}});
    composer.setDrawing(false);
    EXPECT_TRUE(composer.lines().isEmpty()) << "hiding the pad drops the drawing";
    composer.setDrawing(true);
    composer.setLines({GameLine{{QPointF(2, 2)}}});
    composer.send();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].text, QString("")) << "a drawing alone carries the empty text";
    EXPECT_FALSE(sent[2].photo);
}

TEST(SurpriseComposer, DroppedFilesBecomeAPhotoOrAWarning) {
    SurpriseComposer composer("send", [](const Surprise&) { return true; });
    // Sixteen zero bytes hold no video, so the video warning can rest only on the file's name.
    const QString movie = TestEnv::writeFile("clip.mp4", QByteArray(16, '\0'));
    const QString pdf = TestEnv::writeFile("doc.pdf", "%PDF-1.4\n");
    const QString photo = TestEnv::writeFile("big.jpg", jpeg(2400, 1200));

    composer.dropFile(movie);
    EXPECT_EQ(composer.photoWarning(), "Video gönderilemiyor. Sadece fotoğraf ekleyebilirsin.");
    composer.dropFile(pdf);
    EXPECT_EQ(composer.photoWarning(), "Bu dosya fotoğraf değil. Sadece fotoğraf ekleyebilirsin.");
    EXPECT_FALSE(composer.photo());
    composer.dropFile(photo);
    // A good photo clears the warning left by the PDF before it.
    EXPECT_FALSE(composer.photoWarning());
    ASSERT_TRUE(composer.photo());
    // The photo is scaled when it is added, not when it is sent: 2400 x 1200 is halved so that the
    // longer side is 1200.
    EXPECT_EQ(QImage::fromData(*composer.photo()).size(), QSize(1200, 600));
    const QByteArray chosen = *composer.photo();
    composer.dropFile(pdf);
    EXPECT_EQ(composer.photo(), chosen) << "a refused drop keeps the photo";

    // The hook stands in for the file dialog: no path means cancelled and leaves the photo alone.
    // A path is loaded, and here picking differs from dropping: the same PDF that a drop refused
    // without harm removes the chosen photo when it is picked.
    composer.askForPhoto = [] { return std::optional<QString>(); };
    composer.pickPhoto();
    EXPECT_EQ(composer.photo(), chosen) << "cancelled";
    composer.askForPhoto = [pdf] { return std::optional<QString>(pdf); };
    composer.pickPhoto();
    EXPECT_FALSE(composer.photo()) << "a picked file that is no picture removes the photo";
}

TEST(PhotoCard, APhotoGiftIsKeptInTheDrawerAndShownWithItsCaptionUntilReplaced) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    QStringList reports;
    // The hook is global and the lambda below refers to the local `reports`, so the old hook has
    // to be back before this test returns.
    auto saved = PhotoCard::reportHook();
    PhotoCard::reportHook() = [&](const QString& kind, const QString& excerpt) {
        reports << kind + ":" + excerpt;
    };
    const QString caption = "Geçen yaz 🌊 <b>%@</b>";
    SurpriseReveal::show(Surprise{.text = caption, .photo = jpeg(400, 300)}, QPointF(100, 100));
    ASSERT_TRUE(waitUntil([] { return PhotoCard::visible() != nullptr; }))
        << "shown once decoded away from the main thread";
    PhotoCard* first = PhotoCard::visible();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->caption(), caption);
    const SharedItem& kept = SharedDrawer::shared().items().first();
    EXPECT_FALSE(kept.sent);
    EXPECT_EQ(kept.text, caption);
    const QRectF target = first->frame();
    EXPECT_NEAR(first->windowOpacity(), 0, 0.01) << "starts transparent";
    RunLoop::advance(0.5);
    EXPECT_NEAR(first->frame().y() - target.y(), 30, 0.01) << "slid up 30 points";
    EXPECT_NEAR(first->frame().bottom(), laptop().visibleFrame.bottom() - 16, 0.5);

    QMouseEvent press(QEvent::MouseButtonPress, first->reportButton().center(),
                      first->mapToGlobal(first->reportButton().center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the report can be checked on the next
    // line.
    QApplication::sendEvent(first, &press);
    EXPECT_EQ(reports, QStringList({"photo:" + caption}));

    // The first card is about 10.5 s old when the second replaces it. After 16 s more, the first
    // one's 25 s have run out but the second is only 16 s old and has to stay. Another 10 s bring
    // the second to 26 s, and it is gone.
    RunLoop::advance(10);
    SurpriseReveal::show(Surprise{.photo = jpeg(300, 400)}, QPointF());
    ASSERT_TRUE(waitUntil([first] { return PhotoCard::visible() != first; }));
    PhotoCard* second = PhotoCard::visible();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->caption().has_value());
    RunLoop::advance(16);
    EXPECT_EQ(PhotoCard::visible(), second) << "the first card's timer leaves the new one";
    RunLoop::advance(10);
    EXPECT_EQ(PhotoCard::visible(), nullptr) << "gone 25 s after it was shown";

    const qsizetype before = SharedDrawer::shared().items().size();
    SurpriseReveal::show(Surprise{.photo = QByteArray("not a jpeg")}, QPointF());
    // The condition is never true, so this simply waits out its limit, giving the background
    // decoding time to fail before the card and the drawer are checked.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(PhotoCard::visible(), nullptr);
    EXPECT_EQ(SharedDrawer::shared().items().size(), before) << "no picture: not kept";
    PhotoCard::reportHook() = saved;
}
