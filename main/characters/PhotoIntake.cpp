/*
 * Reads a photo from a file and prepares it as JPEG bytes. load runs readFile off the calling
 * thread and yields an image or a message to show; the checks go from file type to claimed size to
 * decoded size. prepared is a separate step that takes an image already in memory.
 */
#include "characters/PhotoIntake.h"

#include "platform/Lang.h"
#include "platform/OffMainThread.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PhotoIntake {

namespace {

QString notAPhoto() {
    return T("Bu dosya fotoğraf değil. Karakter için bir fotoğraf seç.");
}

// The products are taken in 64 bits, since two large sides could overflow an int. Width and height
// are treated alike, so a quarter turn doesn't change the answer.
bool usableSize(QSize size) {
    const int shorter = std::min(size.width(), size.height());
    const int longer = std::max(size.width(), size.height());
    return shorter >= kMinSide && longer <= kMaxSide &&
           qint64(size.width()) * size.height() <= kMaxPixels &&
           qint64(longer) <= qint64(shorter) * kMaxAspect;
}

// The path is taken by value, so the coroutine keeps its own copy however long the reading lasts.
Task<Taken> loadImpl(QString path, QObject* context) {
    OffMainThread<Taken> reading([path] { return readFile(path); }, context);
    co_return co_await reading;
}

}  // namespace

Taken readFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return {{}, notAPhoto()};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    const QString name = type.isValid() ? type.name() : QString();
    if (name.startsWith("video/"))
        return {{}, T("Video kullanılamıyor. Karakter için bir fotoğraf seç.")};
    if (!name.startsWith("image/")) return {{}, notAPhoto()};

    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header's size first: nothing is decoded for a shape the
    // generator refuses or a size that would take the memory.
    const QSize claimed = reader.size();
    // A format that can't tell its size up front gives an invalid one; such a photo goes on and is
    // checked after decoding.
    if (claimed.isValid() && !usableSize(claimed))
        return {{}, T("Fotoğrafın boyutları uygun değil.")};
    const QImage image = reader.read();
    if (image.isNull()) return {{}, notAPhoto()};
    if (!usableSize(image.size())) return {{}, T("Fotoğrafın boyutları uygun değil.")};
    return {image, std::nullopt};
}

Task<Taken> load(QString path, QObject* context) {
    return loadImpl(std::move(path), context);
}

std::optional<QByteArray> prepared(const QImage& photo) {
    if (photo.isNull()) return std::nullopt;
    // Capped at 1, so a small photo is not enlarged.
    const double scale =
        std::min(1.0, double(kUploadSide) / std::max(photo.width(), photo.height()));
    const int width = int(photo.width() * scale), height = int(photo.height() * scale);
    // A very thin photo can round down to a side of zero when shrunk.
    if (width < 1 || height < 1) return std::nullopt;
    QImage opaque(width, height, QImage::Format_RGB32);
    // JPEG has no transparency, so see-through areas end up white.
    opaque.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&opaque);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), photo);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!opaque.save(&buffer, "JPEG", 85)) return std::nullopt;
    return jpeg;
}

}  // namespace PhotoIntake
