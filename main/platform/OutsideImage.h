#pragma once

#include "platform/Task.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QMimeData;

// Decodes pictures that come from outside the program (the clipboard, a
// drag, a picked file, the partner). Each is measured from its header first
// and refused when it is absurd (a side over 20000 pixels or more than 100
// million pixels), so a crafted file cannot make the decoder allocate
// gigabytes, and a JPEG of more scans than JpegScans allows is refused before
// any pixel is decoded.
namespace OutsideImage {

constexpr int kMaxSide = 20000;
constexpr qint64 kMaxPixels = 100'000'000;
// How long a partner's picture may take to decode away from the main thread.
constexpr int kDecodeLimitMs = 3000;

// With `fitSide`, the picture is decoded straight at a size whose longer
// side is at most that many pixels (never enlarged).
std::optional<QImage> fromData(const QByteArray& data, std::optional<int> fitSide = {});
std::optional<QImage> fromFile(const QString& path, std::optional<int> fitSide = {});
// The first image representation of clipboard or drag data.
std::optional<QImage> fromMime(const QMimeData& data, std::optional<int> fitSide = {});
// Whether the file's name says it is a picture.
bool isImageFile(const QString& path);

// The size the header states, when the bytes are a picture the checks above
// accept; nothing is decoded.
std::optional<QSize> measure(const QByteArray& data);
// `fromData` on a pool thread, given up after `limitMs`; the main thread goes
// on meanwhile. For the partner's pictures.
Task<std::optional<QImage>> decodeAway(QByteArray data, std::optional<int> fitSide = {},
                                       int limitMs = kDecodeLimitMs);

}  // namespace OutsideImage
