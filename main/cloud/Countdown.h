#pragma once

#include <QDateTime>
#include <QString>

// The next meeting: its date (only the calendar day counts) and a short title.
struct Countdown {
    QDateTime date{};
    QString title{};  // at most 40 characters, may be empty

    bool operator==(const Countdown&) const = default;
};
