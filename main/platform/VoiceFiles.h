#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "platform/VoiceFormat.h"

// Received voice notes, stored as "<UUID>.m4a" in the voice folder.
class VoiceFiles {
  public:
    // The most bytes a received note may have. 30 s at the take's bit rate
    // is 120 kB; four times that leaves room for an encoder that overshoots
    // its rate and for the container, and still keeps a flood off the disk.
    static constexpr qint64 kMostBytes =
        4 * qint64(VoiceFormat::kLongestSeconds) * VoiceFormat::kBitRate / 8;

    // `Storage::key("voices")` in the application-support folder, created on demand.
    static QString folder();
    // The file of a stored voice note; none for a name that is not one of
    // ours ("<UUID>.m4a"), so a name never leads outside the folder.
    static std::optional<QString> url(const QString& name);
    // Writes the data to a new file; its name, or none when the write fails.
    static std::optional<QString> save(const QByteArray& data);
    // Deletes a stored voice note; a missing name or file is no error.
    static void remove(const std::optional<QString>& name);
    // "%d:%02d": whole minutes and the rounded seconds.
    static QString label(double seconds);

    // The partner's length of a voice note as it is received: 0 to 3600
    // seconds; absent or not a finite number gives 0.
    static double receivedSeconds(std::optional<double> seconds);
};
