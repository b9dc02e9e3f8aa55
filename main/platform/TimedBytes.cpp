/*
 * Serves bytes from memory until the time limit passes or a stop is requested.
 */
#include "platform/TimedBytes.h"

#include <cstring>

TimedBytes::TimedBytes(QByteArray data, int limitMs, const std::atomic<bool>* stop)
    : data_(std::move(data)), deadline_(limitMs), stop_(stop) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TimedBytes::readData(char* data, qint64 maxSize) {
    if (deadline_.hasExpired() || (stop_ && *stop_)) {
        // Tells a read that was cut short from the plain end of the data, which returns 0.
        cutOff_ = true;
        return -1;
    }
    const qint64 n = std::min(maxSize, qint64(data_.size()) - pos());
    if (n <= 0) return 0;
    std::memcpy(data, data_.constData() + pos(), size_t(n));
    return n;
}
