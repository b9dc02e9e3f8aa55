#include "platform/JpegScans.h"

namespace JpegScans {

bool isJpeg(const QByteArray& data) {
    return data.startsWith("\xff\xd8\xff");
}

std::optional<int> count(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    const auto isRestart = [](uchar m) { return m >= 0xD0 && m <= 0xD7; };
    int scans = 0;
    qsizetype i = 2;  // past the start-of-image marker
    while (i + 1 < n) {
        if (d[i] != 0xFF) return std::nullopt;
        const uchar marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x01 || isRestart(marker)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n) return std::nullopt;
        const int length = (d[i + 2] << 8) | d[i + 3];
        if (length < 2) return std::nullopt;
        i += 2 + length;
        if (marker != 0xDA) continue;
        ++scans;
        // The scan's coded data runs to the next marker; FF 00 is a coded FF.
        while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0x00 && !isRestart(d[i + 1]))) ++i;
    }
    return scans;
}

bool acceptable(const QByteArray& jpeg) {
    const std::optional<int> scans = count(jpeg);
    return scans && *scans <= kMax;
}

}  // namespace JpegScans
