#pragma once

#include <QByteArray>
#include <QString>

// The playing time of an MPEG-4 audio file, read from its movie header, so
// that it is known at once without opening a player.
namespace AudioDuration {

// Seconds; 0 when the file cannot be read or holds no valid movie header.
double ofFile(const QString& path);
double ofData(const QByteArray& data);

}  // namespace AudioDuration
