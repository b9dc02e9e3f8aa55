#include "platform/ImageEffects.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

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

// The image sized to `size` and turned into turned()'s box, drawn by Qt at
// four times the density and averaged down: close to the ideal frame.
QImage supersampled(const QImage& image, const QSize& size, double radians) {
    const QRect box = QTransform()
                          .rotateRadians(radians)
                          .mapRect(QRectF(QPointF(), QSizeF(size)))
                          .toAlignedRect();
    constexpr int k = 4;
    QImage big(box.size() * k, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(QTransform::fromScale(double(size.width()) / image.width(),
                                         double(size.height()) / image.height()) *
                   QTransform().rotateRadians(radians) *
                   QTransform::fromTranslate(-box.x(), -box.y()) * QTransform::fromScale(k, k));
    p.drawImage(0, 0, image);
    p.end();
    QImage out(box.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < k; ++j) {
                for (int i = 0; i < k; ++i) {
                    const QRgb c = big.pixel(x * k + i, y * k + j);
                    sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c), sum[3] += qAlpha(c);
                }
            }
            out.setPixel(
                x, y,
                qRgba((sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16, (sum[3] + 8) / 16));
        }
    }
    return out;
}

// Mean difference per channel over the pixels either image covers.
double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    int pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
            ++pixels;
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / 4 / std::max(pixels, 1);
}

// A shadow as it is defined: the silhouette filled with the colour, grown by
// the blur's reach, each channel blurred by three box passes that take the
// rounded mean of the values around them (none beyond the edges).
QImage plainShadow(const QImage& image, const QColor& color, double sigma) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    p.end();
    const int pad = int(std::ceil(sigma * 3));
    const int w = image.width() + 2 * pad, h = image.height() + 2 * pad;
    std::vector<std::array<int, 4>> px(size_t(w * h)), tmp(px.size());
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb c = reinterpret_cast<const QRgb*>(tinted.constScanLine(y))[x];
            px[size_t((y + pad) * w + x + pad)] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
        }
    }
    const auto pass = [&](int r, bool rows) {
        const int lines = rows ? h : w, length = rows ? w : h;
        for (int line = 0; line < lines; ++line) {
            const auto at = [&](int i) -> size_t {
                return size_t(rows ? line * w + i : i * w + line);
            };
            for (int c = 0; c < 4; ++c) {
                // Sums of the first i values, so that each window is one difference.
                std::vector<int> before(size_t(length) + 1, 0);
                for (int i = 0; i < length; ++i)
                    before[size_t(i) + 1] = before[size_t(i)] + px[at(i)][c];
                for (int i = 0; i < length; ++i) {
                    const int sum = before[size_t(std::min(i + r + 1, length))] -
                                    before[size_t(std::max(i - r, 0))];
                    tmp[at(i)][c] = int(double(sum) / (2 * r + 1) + 0.5);
                }
            }
        }
        px.swap(tmp);
    };
    // The radii of three box passes that make up a Gaussian of sigma.
    int lower = int(std::floor(std::sqrt(4 * sigma * sigma + 1)));
    if (lower % 2 == 0) --lower;
    const double lowerPasses =
        std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i) {
        const int r = ((i < lowerPasses ? lower : lower + 2) - 1) / 2;
        if (r <= 0) continue;
        pass(r, true);
        pass(r, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto& c = px[size_t(y * w + x)];
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgba(c[0], c[1], c[2], c[3]);
        }
    }
    return out;
}

}  // namespace

// A squashing, swaying sprite is sized and turned in one resampling; the
// frame must land in the same box and look at least as good as sizing it
// smoothly first and turning that.
TEST(ImageEffects, SizingAndTurningAtOnceIsAsGoodAsOneAfterTheOther) {
    const QImage image = picture(120, 150);
    const struct {
        QSize size;
        double radians;
    } cases[] = {
        {{110, 138}, 0.09}, {{126, 144}, -0.2},  {{66, 86}, 0.34},
        {{120, 150}, 0.03}, {{100, 125}, -0.01},
    };
    for (const auto& c : cases) {
        const QImage once = ImageEffects::turned(image, c.size, c.radians);
        const QImage twice = ImageEffects::turned(
            image.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), c.radians);
        ASSERT_EQ(once.size(), twice.size()) << c.size.width() << " " << c.radians;
        const QImage ideal = supersampled(image, c.size, c.radians);
        EXPECT_LE(difference(once, ideal), difference(twice, ideal) * 1.02)
            << c.size.width() << " " << c.radians;
    }
    // Unscaled, it is the plain turn.
    EXPECT_EQ(ImageEffects::turned(image, image.size(), 0.2), ImageEffects::turned(image, 0.2));
}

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

// A shadow blurs only its alpha and lays the colour on after; it must match
// blurring the coloured silhouette: alpha to the bit, colours within rounding.
TEST(ImageEffects, ShadowsMatchBlurringTheColouredSilhouette) {
    const struct {
        QSize size;
        double sigma;
        QColor color;
    } cases[] = {
        {{100, 130}, 2.0, QColor(0, 0, 0)},
        {{151, 97}, 3.3, QColor(250, 128, 3)},
        {{213, 260}, 5.5, QColor(40, 60, 200)},
        {{300, 180}, 8.0, QColor(255, 255, 255)},
        {{397, 230}, 12.0, QColor(90, 10, 70)},
        {{120, 160}, 4.0, QColor(30, 200, 90, 140)},
        // Windows too wide for 16-bit sums.
        {{30, 20}, 70.0, QColor(200, 100, 50)},
    };
    for (const auto& c : cases) {
        const QImage image = picture(c.size.width(), c.size.height());
        const QImage made = ImageEffects::shadow(image, c.color, c.sigma);
        const QImage expected = plainShadow(image, c.color, c.sigma);
        ASSERT_EQ(made.size(), expected.size()) << c.sigma;
        ASSERT_EQ(made.format(), QImage::Format_ARGB32_Premultiplied);
        int worst = 0, alphaOff = 0;
        for (int y = 0; y < made.height(); ++y) {
            for (int x = 0; x < made.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(made.constScanLine(y))[x];
                const QRgb q = reinterpret_cast<const QRgb*>(expected.constScanLine(y))[x];
                alphaOff += qAlpha(p) != qAlpha(q);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        }
        EXPECT_EQ(alphaOff, 0) << c.size.width() << " " << c.sigma;
        EXPECT_LE(worst, 1) << c.size.width() << " " << c.sigma;
    }
}

// Sprites are turned and sized on every frame; the pixels must stay those the
// stage has always shown, whatever makes the resampling cheaper. The cases
// reach past the source on every side, with steps of either sign, none, and
// images too narrow to have an inside.
TEST(ImageEffects, TurnedAndResizedFramesKeepTheirPixels) {
    const QImage image = picture(120, 150);
    const struct {
        QImage image;
        QSize size;
        double radians;
        const char* turned;
        const char* resized;
    } cases[] = {
        {image,
         {110, 138},
         0.09,
         "662e1fd1afdb5ade066072ca156c06c7",
         "f9b38c85a6a3e7f2837bac77afe145a6"},
        {image,
         {126, 144},
         -0.2,
         "ecf1c397b7dbb64c6bbef38dd8256d22",
         "09d3cdb06f55266e7778706635c2ceee"},
        {image,
         {66, 86},
         0.34,
         "13d8bc56e605da1cfbbfea8e98f147c1",
         "9b6f5cd4531a5345fe18bc62393f9a89"},
        {image,
         {120, 150},
         0.0,
         "1c1b1136421e1f6396e9c5d7cde7c04e",
         "1c1b1136421e1f6396e9c5d7cde7c04e"},
        {image,
         {240, 300},
         -2.5,
         "103873a718fa828bd0f0286e1344b8b8",
         "d140c1d990afd74bcfb5362c96c92afd"},
        {image,
         {150, 120},
         M_PI / 2,
         "144e13e4c0b0f56665356b360d67384f",
         "40f711597ea5d16dce64d4e514453bfe"},
        {image,
         {121, 149},
         M_PI,
         "e06f9bc5f7eb4256db9a1e2d9b14224d",
         "eba040d6a8cd93b80e89b5e8104a06f6"},
        {image.convertToFormat(QImage::Format_ARGB32),
         {97, 131},
         1.1,
         "3fc9a7bfba2e8bd89e9b7fa05ed4f796",
         "6fb08d183f066998885e96eba74d2667"},
        {picture(1, 40),
         {3, 40},
         0.3,
         "08358860e81e14115d10dbf5290ff3be",
         "9145304bd3e6af9ae471a1e7b8b3203f"},
        {picture(40, 1),
         {40, 2},
         -0.3,
         "9b3adfc2847a38e71a4722d240be429d",
         "5905eefb5940962d59e8db836c45281c"},
        {picture(2, 2),
         {1, 1},
         0.7,
         "c64c084e3d1eb02c560f4837995d060d",
         "b3d7b77219b03e940c165a4438b2c151"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digest(ImageEffects::turned(c.image, c.size, c.radians)), c.turned)
            << c.size.width() << " " << c.radians;
        EXPECT_EQ(digest(ImageEffects::resized(c.image, c.size)), c.resized) << c.size.width();
    }
}
