/*
 * Builds small MP4 files from nested, length-prefixed boxes and checks the seconds read from the
 * movie header: duration divided by time scale, or 0 when the file does not hold together.
 */
#include "platform/AudioDuration.h"

#include <gtest/gtest.h>

namespace {

// Fills from the last byte back, so the result is big-endian: be(1000, 4) is 00 00 03 E8. Higher
// bits that do not fit are dropped.
QByteArray be(quint64 v, int bytes) {
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) out[i] = char(v & 0xff);
    return out;
}

// The size includes its own four bytes and the four of the type, so an empty box says 8.
QByteArray box(const char* type, const QByteArray& payload) {
    return be(8 + payload.size(), 4) + type + payload;
}

// Version 1 widens the two dates and the duration to 8 bytes; the time scale keeps 4.
QByteArray mvhd(int version, quint32 timescale, quint64 duration) {
    QByteArray p = be(version, 1) + be(0, 3);
    if (version == 1) {
        p += be(0, 8) + be(0, 8) + be(timescale, 4) + be(duration, 8);
    } else {
        p += be(0, 4) + be(0, 4) + be(timescale, 4) + be(duration, 4);
    }
    return box("mvhd", p + QByteArray(80, '\0'));
}

}  // namespace

TEST(AudioDuration, ReadsTheMovieHeaderAndRefusesWhatDoesNotAddUp) {
    const QByteArray ftyp = box("ftyp", "M4A isom");
    const QByteArray mdat = box("mdat", QByteArray(100, 'x'));
    // The cut at 60 bytes falls after the time scale and duration, so 0 is expected although both
    // numbers are there. The undersized box is followed by a valid movie box worth 0.001 seconds,
    // which must not be used either.
    struct Row {
        const char* name;
        QByteArray file;
        double seconds;
    } rows[] = {
        {"version 0 after the media data", ftyp + mdat + box("moov", mvhd(0, 1000, 3500)), 3.5},
        {"version 1", ftyp + box("moov", mvhd(1, 44100, 44100ull * 30)), 30},
        {"no movie box", ftyp + mdat, 0},
        {"a zero time scale", ftyp + box("moov", mvhd(0, 0, 3500)), 0},
        {"cut short", (ftyp + box("moov", mvhd(0, 1000, 3500))).left(60), 0},
        {"a box larger than the file", be(0xFFFFFF, 4) + "moov" + mvhd(0, 1000, 3500), 0},
        {"a box size below its header", be(3, 4) + "ftyp" + box("moov", mvhd(0, 1000, 1)), 0},
        {"empty", QByteArray(), 0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(AudioDuration::ofData(r.file), r.seconds) << r.name;
    EXPECT_DOUBLE_EQ(AudioDuration::ofFile("/nonexistent/take.m4a"), 0);
}
