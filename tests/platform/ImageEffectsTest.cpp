#include "platform/ImageEffects.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Soft and hard edges, partial alpha, on an image wider than tall.
QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 90, 230));
    p.setPen(QPen(QColor(20, 160, 40, 180), 3));
    p.drawEllipse(QRectF(w * 0.2, h * 0.1, w * 0.5, h * 0.7));
    p.fillRect(QRectF(w * 0.6, h * 0.5, w * 0.3, h * 0.4), QColor(10, 10, 250, 120));
    return img;
}

QByteArray digest(const QImage& image) {
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                    QCryptographicHash::Md5)
        .toHex();
}

}  // namespace

// Shadows are blurred again whenever a size or density is new; the pixels
// must stay those the stage has always shown, whatever makes the blur cheaper.
TEST(ImageEffects, BlursAndShadowsKeepTheirPixels) {
    struct Case {
        double sigma;
        const char* blurred;   // a 37x23 picture
        const char* expanded;  // the same, grown by the blur's reach
        const char* shadow;    // black, of a 61x80 picture
    };
    const Case cases[] = {
        {0.8, "56b04a52723e6fa7b7401f378453fc26", "62f29f968a732b8640016e067d04fd2b",
         "8c18179db584e7385afaecfc5316d617"},
        {2.5, "9cf10ed3685b1c09f324e6f32df9f940", "51226ab3192c993d8d90da92856ee36a",
         "6e3b0c43126e269310807375ac6e8cab"},
        {6.0, "9f7ad1dcd21cd29a22cdf1aae2a388f6", "98bd66ede08192a2cb5a15c91b8b9f9b",
         "4d5a490b7cc3e95fb23b5576019c8b98"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(digest(ImageEffects::gaussianBlur(picture(37, 23), c.sigma, false)), c.blurred)
            << c.sigma;
        EXPECT_EQ(digest(ImageEffects::gaussianBlur(picture(37, 23), c.sigma, true)), c.expanded)
            << c.sigma;
        EXPECT_EQ(digest(ImageEffects::shadow(picture(61, 80), Qt::black, c.sigma)), c.shadow)
            << c.sigma;
    }
}
