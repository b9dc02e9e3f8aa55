/*
 * Checks that preferring the colour emoji font leaves the line height, ascent and text width of
 * the program's plain font as they were, while dingbat emoji come out in colour. The old metrics
 * are read before EmojiFont::preferColourForProgram(), and a QFont built after it picks up the new
 * application font. That font is global to the process, so the test saves it first and puts it
 * back at the end.
 */
#include "platform/EmojiFont.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// How many strongly coloured pixels a text leaves, drawn in `font`.
int colouredPixels(const QString& text, const QFont& font) {
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(image.rect()), Qt::AlignCenter, text);
    p.end();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Greys have a saturation of 0, so black glyphs with grey edges on white add nothing
            // to the count.
            if (c.saturation() > 120 && c.value() > 80) ++coloured;
        }
    }
    return coloured;
}

}  // namespace

TEST(EmojiFont, TheProgramsFontKeepsItsLinesAndDrawsTheDingbatEmojiInColour) {
    if (EmojiFont::systemFile().isEmpty()) GTEST_SKIP() << "no colour emoji font installed";
    const QFont before = QGuiApplication::font();
    QFont plain;
    plain.setPixelSize(13);
    if (QFontInfo(plain).family() != "DejaVu Sans") GTEST_SKIP() << "another plain font";
    const QFontMetricsF old(plain);
    const double width = old.horizontalAdvance("Az önce gönderdin 23:00 → …");
    ASSERT_FALSE(EmojiFont::preferColourForProgram().isEmpty());
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF now(font);
    EXPECT_DOUBLE_EQ(now.height(), old.height());
    EXPECT_DOUBLE_EQ(now.ascent(), old.ascent());
    EXPECT_DOUBLE_EQ(now.horizontalAdvance("Az önce gönderdin 23:00 → …"), width);
    font.setPixelSize(20);
    for (const char* emoji : {"\u2764\uFE0F", "\u270D\uFE0F", "\u2600\uFE0F"})
        EXPECT_GT(colouredPixels(QString::fromUtf8(emoji), font), 20) << emoji;
    // Digits, # and * are also bases of keycap emoji, so a colour font that took them over would
    // show here.
    EXPECT_EQ(colouredPixels("23:00 #1 * Sevdim", font), 0);
    QGuiApplication::setFont(before);
}
