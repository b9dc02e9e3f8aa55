/*
 * Walks the nested boxes of an MPEG-4 file held in memory, first to the movie box and then to the
 * header inside it, and divides the duration there by its timescale. Missing, cut-off or
 * inconsistent data ends in 0.
 */
#include "platform/AudioDuration.h"

#include <QFile>

#include <cmath>
#include <optional>

namespace {

// Reads a big-endian number without a bounds check; callers make sure that the bytes exist.
quint64 readBig(const QByteArray& d, qsizetype at, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(d[at + i]);
    return v;
}

// The payload range [begin, end) of the first box of `type` among the boxes
// between `from` and `to`; every size is checked against its container.
std::optional<std::pair<qsizetype, qsizetype>> findBox(const QByteArray& d, qsizetype from,
                                                       qsizetype to, const char* type) {
    qsizetype at = from;
    while (to - at >= 8) {
        quint64 size = readBig(d, at, 4);
        qsizetype header = 8;
        // A size of 1 means that the real size follows in 8 bytes; 0 means that the box reaches to
        // the end of its container.
        if (size == 1) {
            if (to - at < 16) return std::nullopt;
            size = readBig(d, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        // Checked while still unsigned, before the cast. A size below the header's could also
        // leave the loop standing still.
        if (size < quint64(header) || size > quint64(to - at)) return std::nullopt;
        if (d.mid(at + 4, 4) == type) return std::pair{at + header, at + qsizetype(size)};
        at += qsizetype(size);
    }
    return std::nullopt;
}

}  // namespace

namespace AudioDuration {

double ofData(const QByteArray& d) {
    const auto moov = findBox(d, 0, d.size(), "moov");
    if (!moov) return 0;
    const auto mvhd = findBox(d, moov->first, moov->second, "mvhd");
    if (!mvhd) return 0;
    const qsizetype at = mvhd->first, length = mvhd->second - mvhd->first;
    if (length < 1) return 0;
    const int version = quint8(d[at]);
    quint64 timescale = 0, duration = 0;
    if (version == 1) {
        // Version 1 has two 8-byte times after the 4 bytes of version and flags, which puts the
        // timescale at 20. With 4-byte times it is at 12.
        if (length < 4 + 16 + 4 + 8) return 0;
        timescale = readBig(d, at + 20, 4);
        duration = readBig(d, at + 24, 8);
    } else {
        if (length < 4 + 8 + 4 + 4) return 0;
        timescale = readBig(d, at + 12, 4);
        duration = readBig(d, at + 16, 4);
    }
    if (timescale == 0) return 0;
    // Duration counts timescale units: 441000 at 44100 per second is 10 s.
    const double seconds = double(duration) / double(timescale);
    return std::isfinite(seconds) ? seconds : 0;
}

double ofFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return ofData(f.readAll());
}

}  // namespace AudioDuration
