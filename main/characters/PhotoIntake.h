#pragma once

#include "platform/Task.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QObject;

// Taking in the photo a character is drawn from: only image files, read off
// the main thread, and measured from their header before they are decoded,
// so that a small file claiming an enormous picture costs nothing.
namespace PhotoIntake {

// The shapes the character function draws from; others it refuses anyway.
inline constexpr int kMinSide = 32;
inline constexpr int kMaxSide = 8000;
inline constexpr qint64 kMaxPixels = 40'000'000;
inline constexpr int kMaxAspect = 8;  // longer side over shorter side
// The photo sent is at most this long on its longer side.
inline constexpr int kUploadSide = 1024;

// What a file gave: the image, or the text that tells the user why not
// (none when there is nothing to say).
struct Taken {
    QImage image;
    std::optional<QString> message;
    bool ok() const { return !image.isNull(); }
};

// A dropped file, judged by its content type: an image is decoded, a video
// and anything else get their texts. Any thread.
Taken readFile(const QString& path);
// The same, on a pool thread; resumes on the main thread.
Task<Taken> load(QString path, QObject* context);
// The photo made ready for the generator: at most kUploadSide pixels on its
// longer side, never enlarged, as JPEG of quality 85; none when a side would
// come out as 0 or encoding fails.
std::optional<QByteArray> prepared(const QImage& photo);

}  // namespace PhotoIntake
