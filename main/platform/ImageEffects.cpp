#include "platform/ImageEffects.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Box radii whose three passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m =
        std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = ((i < m ? lower : upper) - 1) / 2;
    return r;
}

// One horizontal box pass over premultiplied ARGB rows, from src into dst.
void boxPass(const QImage& src, QImage& dst, int radius, bool horizontal) {
    const int w = src.width(), h = src.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const double scale = 1.0 / (2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](const QImage& img, int i) -> const uchar* {
            int x = horizontal ? i : line, y = horizontal ? line : i;
            return img.constScanLine(y) + x * 4;
        };
        auto out = [&](int i) -> uchar* {
            int x = horizontal ? i : line, y = horizontal ? line : i;
            return dst.scanLine(y) + x * 4;
        };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -radius; i <= radius; ++i) {
            if (i < 0 || i >= length) continue;
            const uchar* p = at(src, i);
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
        for (int i = 0; i < length; ++i) {
            uchar* o = out(i);
            for (int c = 0; c < 4; ++c) o[c] = uchar(std::clamp(int(sum[c] * scale + 0.5), 0, 255));
            int add = i + radius + 1, drop = i - radius;
            if (add < length) {
                const uchar* p = at(src, add);
                for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            if (drop >= 0) {
                const uchar* p = at(src, drop);
                for (int c = 0; c < 4; ++c) sum[c] -= p[c];
            }
        }
    }
}

}  // namespace

namespace ImageEffects {

QImage gaussianBlur(QImage image, double sigma, bool expand) {
    QImage src = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0.1 || src.isNull()) return src;
    if (expand) {
        int pad = int(std::ceil(sigma * 3));
        QImage grown(src.width() + 2 * pad, src.height() + 2 * pad,
                     QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        QPainter p(&grown);
        p.drawImage(pad, pad, src);
        p.end();
        src = std::move(grown);
    }
    QImage tmp(src.size(), src.format());
    for (int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        boxPass(src, tmp, r, true);
        boxPass(tmp, src, r, false);
    }
    return src;
}

QImage shadow(const QImage& image, const QColor& color, double sigma) {
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    p.end();
    return gaussianBlur(std::move(tinted), sigma, true);
}

QImage colorControls(QImage image, double saturation, double brightness, double contrast) {
    QImage out = std::move(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QRgb px = line[x];
            double r = qRed(px) / 255.0, g = qGreen(px) / 255.0, b = qBlue(px) / 255.0;
            double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            auto adjust = [&](double c) {
                c = luma + (c - luma) * saturation;
                c += brightness;
                c = (c - 0.5) * contrast + 0.5;
                return int(std::clamp(c, 0.0, 1.0) * 255 + 0.5);
            };
            line[x] = qRgba(adjust(r), adjust(g), adjust(b), qAlpha(px));
        }
    }
    return out;
}

}  // namespace ImageEffects
