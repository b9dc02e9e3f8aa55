#pragma once

#include <QtGlobal>

#include <limits>

// Arithmetic on counters and indexes that may come from the partner's
// computer: an addition stops at the limit instead of overflowing, and a
// remainder is never negative.
namespace GameNumbers {

inline qint64 plusOne(qint64 n) {
    return n < std::numeric_limits<qint64>::max() ? n + 1 : n;
}

inline qint64 remainder(qint64 n, qint64 modulus) {
    const qint64 r = n % modulus;
    return r < 0 ? r + modulus : r;
}

}  // namespace GameNumbers
