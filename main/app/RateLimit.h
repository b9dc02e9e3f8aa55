#pragma once

// The notes shown within the last hour; at most four per hour. Kept in memory,
// so every launch starts with none.
namespace RateLimit {

constexpr int perHour = 4;

// Forgets the moments older than an hour (one exactly an hour old still
// counts), then answers whether `perHour` remain.
bool exceeded();
// Records a delivery now.
void record();
// Forgets every delivery (tests).
void reset();

}  // namespace RateLimit
