#pragma once

#include <QString>

// A once-only copy of the settings the prototype kept under its old
// identifier into ours; runs before anything else.
namespace DefaultsMigration {

inline constexpr const char* kOldBundleID = "com.vendrix.prototype";
inline constexpr const char* kMarker = "migratedFromPrototype";

// The old identifier's settings: "<XDG config>/com.vendrix.prototype.ini".
QString oldDomainFile();

// Copies every old key we have no value for, once per installation; the
// prototype's developer switch never carries over.
void run();

}  // namespace DefaultsMigration
