#pragma once

#include <QString>

// Plain lines on standard output, flushed at once so a reader (a test, a
// terminal) sees them as they happen.
void logLine(const QString& line);
