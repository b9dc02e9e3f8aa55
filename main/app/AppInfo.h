#pragma once

#include <QString>

// The running program's version text and build number, as the build system
// gave them (the project version and ZINVO_BUILD_NUMBER).
namespace AppInfo {

// "?" when the build gave none.
QString version();
// 0 when the build gave none or not an integer.
int build();

// A build number's text read as a decimal integer with an optional sign; 0
// for anything else.
int parseBuild(const QString& text);

}  // namespace AppInfo
