#pragma once

#include <QDateTime>
#include <QString>

// The next meeting: its date (only the calendar day counts) and a short title.
struct Countdown {
    static constexpr int kMaxTitle = 40;  // user-perceived characters
    // How far from 2001-01-01 a date may lie, either way: about 200 years.
    // A date beyond is no meeting, and a partner's far date (a year in the
    // millions) must not cost this computer seconds of calendar work.
    static constexpr double kFarthestSeconds = 200 * 365.25 * 24 * 3600;

    QDateTime date{};
    QString title{};  // at most kMaxTitle characters, may be empty

    bool operator==(const Countdown&) const = default;
};
