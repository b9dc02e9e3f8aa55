#pragma once

// The notes shown within the last hour; at most four per hour. Kept in memory,
// so every launch starts with none.
#include <QDateTime>
#include <QList>

namespace RateLimit {

constexpr int perHour = 4;

// The deliveries of the last hour, oldest first: a service of the program.
struct Deliveries {
    QList<QDateTime> moments;
};

// Forgets the moments older than an hour (one exactly an hour old still
// counts), then answers whether `perHour` remain.
bool exceeded();
// Records a delivery now.
void record();
// Forgets every delivery (tests).
void reset();

}  // namespace RateLimit
