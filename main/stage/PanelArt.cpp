#include "stage/PanelArt.h"

#include "platform/ImageEffects.h"
#include "platform/Services.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace {

// Where the pictures are read from, the pictures made from them and how many were made.
struct Made {
    QString folder = ":/Backgrounds";
    QHash<bool, QImage> images;
    int processed = 0;
};

}  // namespace

Services::Maker PanelArt::memory() {
    return Services::maker<Made>([] { return new Made; });
}

namespace {

QString& folder() {
    return Services::get<Made>().folder;
}

QHash<bool, QImage>& cache() {
    return Services::get<Made>().images;
}

int& processed() {
    return Services::get<Made>().processed;
}

// The image grown by `pad` pixels on every side, each new pixel a copy of
// the nearest edge pixel.
QImage clampToExtent(const QImage& image, int pad) {
    const int w = image.width(), h = image.height();
    QImage grown(w + 2 * pad, h + 2 * pad, image.format());
    for (int y = 0; y < grown.height(); ++y) {
        const int sy = std::clamp(y - pad, 0, h - 1);
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
        auto* dst = reinterpret_cast<QRgb*>(grown.scanLine(y));
        for (int x = 0; x < grown.width(); ++x) dst[x] = src[std::clamp(x - pad, 0, w - 1)];
    }
    return grown;
}

}  // namespace

namespace PanelArt {

Look look(bool dark) {
    return dark ? Look{0.72, -0.06, 0.95, 3} : Look{0.85, 0.02, 0.88, 1.5};
}

QImage process(QImage photo, const Look& look) {
    if (photo.isNull()) return {};
    const QSize size = photo.size();
    // Each step hands its image on by move, so no more than two copies of the
    // photograph are alive at once.
    QImage adjusted = ImageEffects::colorControls(std::move(photo), look.saturation,
                                                  look.brightness, look.contrast)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Beyond three deviations the Gaussian's weight is negligible.
    const int pad = int(std::ceil(look.blurRadius * 3)) + 2;
    QImage grown = clampToExtent(adjusted, pad);
    adjusted = QImage();
    const QImage blurred = ImageEffects::gaussianBlur(std::move(grown), look.blurRadius);
    return blurred.copy(pad, pad, size.width(), size.height())
        .convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> image(bool dark) {
    if (auto it = cache().constFind(dark); it != cache().constEnd()) return *it;
    const QString path = folder() + (dark ? "/panel_dark.jpg" : "/panel_light.jpg");
    QImageReader reader(path);
    QImage photo = reader.read();
    if (photo.isNull()) return std::nullopt;
    QImage result = process(std::move(photo), look(dark));
    ++processed();
    if (result.isNull()) return std::nullopt;
    cache().insert(dark, result);
    return result;
}

std::optional<QImage> image(bool dark, const QSize& pixels) {
    if (pixels.isEmpty()) return std::nullopt;
    QImageReader reader(folder() + (dark ? "/panel_dark.jpg" : "/panel_light.jpg"));
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) return std::nullopt;
    const QSize filled = full.scaled(pixels, Qt::KeepAspectRatioByExpanding);
    const double factor = double(filled.width()) / full.width();
    // The decoder scales and crops as it reads: neither the whole photograph
    // nor the parts cut off ever sit in memory.
    reader.setScaledSize(filled);
    reader.setScaledClipRect(QRect((filled.width() - pixels.width()) / 2,
                                   (filled.height() - pixels.height()) / 2, pixels.width(),
                                   pixels.height()));
    QImage photo = reader.read();
    if (photo.isNull()) return std::nullopt;
    Look scaled = look(dark);
    scaled.blurRadius *= factor;
    QImage result = process(std::move(photo), scaled);
    ++processed();
    if (result.isNull()) return std::nullopt;
    return result;
}

void setFolderForTesting(const QString& path) {
    folder() = path;
    cache().clear();
}

int processedCount() {
    return processed();
}

}  // namespace PanelArt
