/*
 * Turns bytes, files and clipboard data into images along one path: a QImageReader is set up on
 * the source, measured() judges the header, and only then does decode() read pixels. A refusal or
 * a failed read gives nullopt. measure() stops after the header check, while decodeAway() takes
 * the same path on a pool thread, over a device with a time limit.
 */
#include "platform/OutsideImage.h"

#include "platform/JpegScans.h"
#include "platform/OffMainThread.h"
#include "platform/TimedBytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

namespace {

// The header's size, when it is one to decode at all.
std::optional<QSize> measured(QImageReader& reader) {
    const QSize size = reader.size();
    // A format whose header gives no size is refused too, since its cost cannot be known
    // beforehand.
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // Both limits count: 20000 x 20000 passes the side check but is 400 million pixels, so it is
    // refused. The product is taken in 64 bits so that it cannot overflow.
    if (size.width() > OutsideImage::kMaxSide || size.height() > OutsideImage::kMaxSide ||
        qint64(size.width()) * size.height() > OutsideImage::kMaxPixels)
        return std::nullopt;
    // The whole file is read to count its scans: a JPEG is small beside its pixels.
    if (reader.format() == "jpeg") {
        QIODevice* device = reader.device();
        // Counting scans needs a rewind, which a sequential device cannot do. The position is put
        // back afterwards because the reader still has to decode from there.
        if (!device || device->isSequential()) return std::nullopt;
        const qint64 at = device->pos();
        device->seek(0);
        const QByteArray bytes = device->readAll();
        device->seek(at);
        if (!JpegScans::acceptable(bytes)) return std::nullopt;
    }
    return size;
}

std::optional<QImage> decode(QImageReader& reader, std::optional<int> fitSide) {
    reader.setAutoTransform(true);
    const std::optional<QSize> size = measured(reader);
    if (!size) return std::nullopt;
    // For example, 4000 x 3000 with a fitSide of 1000 is read at 1000 x 750. The box is square, so
    // a quarter turn from the auto transform still fits.
    if (fitSide && std::max(size->width(), size->height()) > *fitSide) {
        reader.setScaledSize(size->scaled(*fitSide, *fitSide, Qt::KeepAspectRatio));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> decodeFrom(QIODevice& device, std::optional<int> fitSide) {
    QImageReader reader(&device);
    return decode(reader, fitSide);
}

}  // namespace

namespace OutsideImage {

std::optional<QImage> fromData(const QByteArray& data, std::optional<int> fitSide) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return decodeFrom(buffer, fitSide);
}

std::optional<QImage> fromFile(const QString& path, std::optional<int> fitSide) {
    QImageReader reader(path);
    return decode(reader, fitSide);
}

std::optional<QImage> fromMime(const QMimeData& data, std::optional<int> fitSide) {
    for (const QString& format : data.formats()) {
        if (!format.startsWith("image/")) continue;
        // A representation that fails to decode does not end the search; the next one is tried.
        if (auto image = fromData(data.data(format), fitSide)) return image;
    }
    // An image put there by this very program is already decoded.
    if (data.formats().contains("application/x-qt-image")) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (image.isNull()) return std::nullopt;
        if (fitSide && std::max(image.width(), image.height()) > *fitSide)
            image = image.scaled(*fitSide, *fitSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return std::nullopt;
}

bool isImageFile(const QString& path) {
    // Goes by the extension without opening the file, so decoding may still fail.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.name().startsWith("image/");
}

std::optional<QSize> measure(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return measured(reader);
}

// The data is taken by value because the caller's copy may be gone while the coroutine is
// suspended.
Task<std::optional<QImage>> decodeAway(QByteArray data, std::optional<int> fitSide, int limitMs) {
    OffMainThread<std::optional<QImage>> decoding(
        [data, fitSide, limitMs]() -> std::optional<QImage> {
            TimedBytes bytes(data, limitMs);
            auto image = decodeFrom(bytes, fitSide);
            // A decoder that ran out of input draws what it had: half a picture.
            if (bytes.cutOff()) return std::nullopt;
            return image;
        },
        QCoreApplication::instance());
    co_return co_await decoding;
}

}  // namespace OutsideImage
