#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSize>
#include <QtEndian>

#include <cstdint>

// Images for tests of code that reads pictures from outside.
namespace ImageFixtures {

inline QByteArray encoded(const QImage& image, const char* format = "PNG") {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// A picture of one colour, encoded.
inline QByteArray solid(QSize size, const QColor& colour, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, format);
}

inline std::uint32_t crc32(const char* data, qsizetype size) {
    std::uint32_t crc = 0xffffffffu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small, valid PNG whose header claims `size`: a decoder that trusts the
// header sets aside memory for the claimed image.
inline QByteArray pngClaiming(QSize size) {
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray png = encoded(tiny);
    // Signature (8), chunk length (4), "IHDR" (4), width, height.
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    // The header chunk's CRC covers its type and its 13 data bytes.
    qToBigEndian<quint32>(crc32(png.constData() + 12, 17), png.data() + 29);
    return png;
}

// Random pixels: a picture that encodes large and takes its time to decode.
inline QImage noise(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

inline QByteArray progressiveJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// The progressive JPEG with its smallest scan repeated `copies` times: a
// small file that makes a decoder pass over the whole image once per copy.
inline QByteArray manyScans(const QByteArray& jpeg, int copies) {
    qsizetype bestAt = -1, bestSize = 0;
    for (qsizetype at = jpeg.indexOf("\xff\xda"); at >= 0; at = jpeg.indexOf("\xff\xda", at + 2)) {
        qsizetype end = at + 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
        while (end + 1 < jpeg.size() && !(uchar(jpeg[end]) == 0xff && jpeg[end + 1] != 0 &&
                                          (uchar(jpeg[end + 1]) & 0xf8) != 0xd0)) {
            ++end;
        }
        if (bestAt < 0 || end - at < bestSize) {
            bestAt = at;
            bestSize = end - at;
        }
    }
    const QByteArray scan = jpeg.mid(bestAt, bestSize);
    return jpeg.left(bestAt) + scan.repeated(copies) + jpeg.mid(bestAt + bestSize);
}

}  // namespace ImageFixtures
