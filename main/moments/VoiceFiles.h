#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Received voice notes, stored as "<UUID>.m4a" in the voice folder.
class VoiceFiles {
  public:
    // `Storage::key("voices")` in the application-support folder, created on demand.
    static QString folder();
    // Writes the data to a new file; its name, or none when the write fails.
    static std::optional<QString> save(const QByteArray& data);
    // "%d:%02d": whole minutes and the rounded seconds.
    static QString label(double seconds);
};
