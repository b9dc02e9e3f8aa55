#pragma once

#include <QString>
#include "platform/Services.h"

#include <optional>

class CoupleCloud;
class QWidget;

// The report window: a reason, an optional description and, for a letter or
// a photo, an excerpt of what is reported, sent to the service's operators
// only. At most one is open; opening another replaces it.
class ReportPanel {
  public:
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    // kind: "general", "note", "photo" (or "block", sent by block and leave).
    // The cloud client is the program's own unless a test gives another.
    static void show(const QString& kind = "general",
                     const std::optional<QString>& excerpt = std::nullopt,
                     CoupleCloud* cloud = nullptr);
    static void close();
    static QWidget* current();

    static constexpr int kExcerptShown = 120;
    // What the window shows of an excerpt: its first 120 characters in
    // typographic quotes.
    static QString shownExcerpt(const QString& excerpt);
    // The reasons offered, the first chosen at the start.
    static QStringList reasons();
};
