#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QMimeData;

// Decodes pictures that come from outside the program (the clipboard, a
// drag, a picked file). Each is measured from its header first and refused
// when it is absurd (a side over 20000 pixels or more than 100 million
// pixels), so a crafted file cannot make the decoder allocate gigabytes.
namespace OutsideImage {

constexpr int kMaxSide = 20000;
constexpr qint64 kMaxPixels = 100'000'000;

// With `fitSide`, the picture is decoded straight at a size whose longer
// side is at most that many pixels (never enlarged).
std::optional<QImage> fromData(const QByteArray& data, std::optional<int> fitSide = {});
std::optional<QImage> fromFile(const QString& path, std::optional<int> fitSide = {});
// The first image representation of clipboard or drag data.
std::optional<QImage> fromMime(const QMimeData& data, std::optional<int> fitSide = {});
// Whether the file's name says it is a picture.
bool isImageFile(const QString& path);

}  // namespace OutsideImage
