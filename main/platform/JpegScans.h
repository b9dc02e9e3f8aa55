#pragma once

#include <QByteArray>

#include <optional>

// Each scan of a progressive JPEG is a pass over the whole image, so a small
// file of thousands of scans costs minutes of decoding. Cameras and our own
// encoder write one scan, progressive encoders about ten: more than kMax is
// refused before any pixel is decoded, by the server and the program alike.
namespace JpegScans {

constexpr int kMax = 32;

// Whether the bytes start like a JPEG.
bool isJpeg(const QByteArray& data);
// The scans (start-of-scan segments) of a JPEG, read from its markers
// without decoding; none when the markers do not read.
std::optional<int> count(const QByteArray& jpeg);
// A JPEG whose markers read and that has at most kMax scans.
bool acceptable(const QByteArray& jpeg);

}  // namespace JpegScans
