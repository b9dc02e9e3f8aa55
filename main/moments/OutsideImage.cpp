/*
 * Turns raw bytes, files and clipboard or drag data into images, giving none for what cannot be
 * decoded or is too large. Bytes and files both end in decode(), which checks the size before
 * reading pixels; clipboard data first tries its encoded formats through fromData().
 */
#include "moments/OutsideImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

namespace {

std::optional<QImage> decode(QImageReader& reader, std::optional<int> fitSide) {
    reader.setAutoTransform(true);
    // A reader that cannot tell the size is refused as well, since the limits could not be
    // checked.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // Both limits count: 12000 x 9000 passes the side limit but holds 108 million pixels.
    if (size.width() > OutsideImage::kMaxSide || size.height() > OutsideImage::kMaxSide ||
        qint64(size.width()) * size.height() > OutsideImage::kMaxPixels)
        return std::nullopt;
    // Has to be set before read(). With a limit of 1000, a 4000 x 3000 picture is read at 1000 x
    // 750.
    if (fitSide && std::max(size.width(), size.height()) > *fitSide) {
        reader.setScaledSize(size.scaled(*fitSide, *fitSide, Qt::KeepAspectRatio));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

namespace OutsideImage {

std::optional<QImage> fromData(const QByteArray& data, std::optional<int> fitSide) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, fitSide);
}

std::optional<QImage> fromFile(const QString& path, std::optional<int> fitSide) {
    QImageReader reader(path);
    return decode(reader, fitSide);
}

std::optional<QImage> fromMime(const QMimeData& data, std::optional<int> fitSide) {
    // A format that fails to decode does not end the search; the next image format is tried.
    for (const QString& format : data.formats()) {
        if (!format.startsWith("image/")) continue;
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

// Goes by the extension alone without opening the file, so true does not promise that it decodes.
bool isImageFile(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.name().startsWith("image/");
}

}  // namespace OutsideImage
