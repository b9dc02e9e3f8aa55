#include "notes/TimeParser.h"

std::optional<TimeParser::Result> TimeParser::parse(const QString&, const QDateTime&) {
    // No expression is recognised yet, so every text reads as having no time.
    return std::nullopt;
}
