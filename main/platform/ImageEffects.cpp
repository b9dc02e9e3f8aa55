#include "platform/ImageEffects.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Image pixels to the pixels of the image turned into its bounding box.
QTransform turning(const QSize& size, double radians, QRect* box = nullptr) {
    const QTransform rotation = QTransform().rotateRadians(radians);
    const QRect bounds = rotation.mapRect(QRectF(QPointF(), QSizeF(size))).toAlignedRect();
    if (box) *box = QRect(QPoint(), bounds.size());
    return rotation * QTransform::fromTranslate(-bounds.x(), -bounds.y());
}

// Box radii whose three passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m =
        std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    std::array<int, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = ((i < m ? lower : upper) - 1) / 2;
    return r;
}

// One box pass over premultiplied ARGB rows or columns, from src into dst:
// each channel becomes the mean of the 2 * radius + 1 values around it
// (none beyond the edges). Walks the pixels by pointer, columns a row at a
// time, and looks the rounded means up: asking the image for each pixel's
// line, walking down columns and rounding each mean anew cost more than the sums.
void boxPass(const QImage& src, QImage& dst, int radius, bool horizontal) {
    const int w = src.width(), h = src.height();
    const int window = 2 * radius + 1;
    const double scale = 1.0 / window;
    std::vector<uchar> mean(size_t(255 * window + 1));
    for (size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(std::clamp(int(double(sum) * scale + 0.5), 0, 255));
    const uchar* from = src.constBits();
    uchar* to = dst.bits();
    const qsizetype fromLine = src.bytesPerLine(), toLine = dst.bytesPerLine();
    if (horizontal) {
        for (int y = 0; y < h; ++y) {
            const uchar* in = from + y * fromLine;
            uchar* out = to + y * toLine;
            int sum[4] = {0, 0, 0, 0};
            for (int i = 0; i <= std::min(radius, w - 1); ++i) {
                for (int c = 0; c < 4; ++c) sum[c] += in[4 * i + c];
            }
            for (int i = 0; i < w; ++i) {
                for (int c = 0; c < 4; ++c) out[4 * i + c] = mean[size_t(sum[c])];
                const int add = i + radius + 1, drop = i - radius;
                if (add < w) {
                    for (int c = 0; c < 4; ++c) sum[c] += in[4 * add + c];
                }
                if (drop >= 0) {
                    for (int c = 0; c < 4; ++c) sum[c] -= in[4 * drop + c];
                }
            }
        }
        return;
    }
    const int values = 4 * w;
    std::vector<int> sums(size_t(values), 0);
    for (int i = 0; i <= std::min(radius, h - 1); ++i) {
        const uchar* row = from + i * fromLine;
        for (int k = 0; k < values; ++k) sums[size_t(k)] += row[k];
    }
    for (int y = 0; y < h; ++y) {
        uchar* out = to + y * toLine;
        for (int k = 0; k < values; ++k) out[k] = mean[size_t(sums[size_t(k)])];
        const int add = y + radius + 1, drop = y - radius;
        if (add < h) {
            const uchar* row = from + add * fromLine;
            for (int k = 0; k < values; ++k) sums[size_t(k)] += row[k];
        }
        if (drop >= 0) {
            const uchar* row = from + drop * fromLine;
            for (int k = 0; k < values; ++k) sums[size_t(k)] -= row[k];
        }
    }
}

// The rounded mean of `sum` over a window of 2 * radius + 1 values, as
// boxPass() looks it up: the window is odd, so no mean falls halfway between
// two whole values and sum + radius divided by the window rounds the same.
// The division is a multiplication, exact while (sum + radius) * error stays
// below 2^40, which holds for every sum of bytes over windows below 65536.
class Mean {
  public:
    explicit Mean(int radius)
        : radius_(quint32(radius)), factor_((quint64(1) << 40) / quint64(2 * radius + 1) + 1) {}
    uchar operator()(quint32 sum) const { return uchar((sum + radius_) * factor_ >> 40); }

  private:
    quint32 radius_;
    quint64 factor_;
};

// One byte a pixel, in whole 16 x 16 blocks: the rows and columns past the
// image stay clear, so that passes and turns run over whole blocks.
struct AlphaPlane {
    AlphaPlane(int w, int h) : width(w), height(h), stride((w + 15) & ~15) {
        bytes.assign(size_t(stride) * size_t((h + 15) & ~15), 0);
    }
    uchar* row(int y) { return bytes.data() + qsizetype(y) * stride; }
    const uchar* row(int y) const { return bytes.data() + qsizetype(y) * stride; }

    int width, height, stride;
    std::vector<uchar> bytes;
};

#ifdef __SSE2__
// Rows i and i + 8 of a 16 x 16 block of bytes interleaved into rows 2i and
// 2i + 1; four rounds turn the block on its side.
inline void interleave(const __m128i* in, __m128i* out) {
    out[0] = _mm_unpacklo_epi8(in[0], in[8]);
    out[1] = _mm_unpackhi_epi8(in[0], in[8]);
    out[2] = _mm_unpacklo_epi8(in[1], in[9]);
    out[3] = _mm_unpackhi_epi8(in[1], in[9]);
    out[4] = _mm_unpacklo_epi8(in[2], in[10]);
    out[5] = _mm_unpackhi_epi8(in[2], in[10]);
    out[6] = _mm_unpacklo_epi8(in[3], in[11]);
    out[7] = _mm_unpackhi_epi8(in[3], in[11]);
    out[8] = _mm_unpacklo_epi8(in[4], in[12]);
    out[9] = _mm_unpackhi_epi8(in[4], in[12]);
    out[10] = _mm_unpacklo_epi8(in[5], in[13]);
    out[11] = _mm_unpackhi_epi8(in[5], in[13]);
    out[12] = _mm_unpacklo_epi8(in[6], in[14]);
    out[13] = _mm_unpackhi_epi8(in[6], in[14]);
    out[14] = _mm_unpacklo_epi8(in[7], in[15]);
    out[15] = _mm_unpackhi_epi8(in[7], in[15]);
}
#endif

// `src` turned on its side into `dst`, which has its height and width, so
// that its rows are blurred as columns are, sixteen at a time.
void transpose(const AlphaPlane& src, AlphaPlane& dst) {
    const int rows = (src.height + 15) & ~15;
    for (int y = 0; y < rows; y += 16) {
        for (int x = 0; x < src.stride; x += 16) {
#ifdef __SSE2__
            __m128i v[16], next[16];
            for (int i = 0; i < 16; ++i)
                v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(y + i) + x));
            interleave(v, next);
            interleave(next, v);
            interleave(v, next);
            interleave(next, v);
            for (int i = 0; i < 16; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.row(x + i) + y), v[i]);
#else
            for (int i = 0; i < 16; ++i) {
                for (int j = 0; j < 16; ++j) dst.row(x + i)[y + j] = src.row(y + j)[x + i];
            }
#endif
        }
    }
}

// boxPass() down the columns of one channel; the clear columns past the
// image stay clear.
void alphaColumns(const AlphaPlane& src, AlphaPlane& dst, int radius) {
    const int h = src.height, window = 2 * radius + 1;
#ifdef __SSE2__
    // Sixteen columns at a time in 16-bit sums, the mean taken as
    // (sum + radius) * factor >> (16 + shift), with 2^shift < window: exact
    // while (sum + radius) * error stays below 2^(16 + shift), which holds for
    // windows below 128 (sums below 256 * window, errors below the window).
    if (window < 128) {
        int shift = 0;
        while ((2 << shift) < window) ++shift;
        const quint32 factor = ((quint32(1) << (16 + shift)) + quint32(window) - 1) / window;
        const __m128i zero = _mm_setzero_si128(), add = _mm_set1_epi16(short(radius)),
                      times = _mm_set1_epi16(short(factor));
        const __m128i by = _mm_cvtsi32_si128(shift);
        const auto mean = [&](__m128i sum) {
            return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(sum, add), times), by);
        };
        for (int x = 0; x < src.stride; x += 16) {
            __m128i low = zero, high = zero;
            const auto take = [&](int y, bool adding) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.row(y) + x));
                const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
                low = adding ? _mm_add_epi16(low, lo) : _mm_sub_epi16(low, lo);
                high = adding ? _mm_add_epi16(high, hi) : _mm_sub_epi16(high, hi);
            };
            for (int y = 0; y <= std::min(radius, h - 1); ++y) take(y, true);
            for (int y = 0; y < h; ++y) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.row(y) + x),
                                 _mm_packus_epi16(mean(low), mean(high)));
                if (y + radius + 1 < h) take(y + radius + 1, true);
                if (y - radius >= 0) take(y - radius, false);
            }
        }
        return;
    }
#endif
    const Mean mean(radius);
    std::vector<quint32> sums(size_t(src.stride), 0);
    for (int y = 0; y <= std::min(radius, h - 1); ++y) {
        for (int x = 0; x < src.stride; ++x) sums[size_t(x)] += src.row(y)[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar* out = dst.row(y);
        for (int x = 0; x < src.stride; ++x) out[x] = mean(sums[size_t(x)]);
        if (y + radius + 1 < h) {
            for (int x = 0; x < src.stride; ++x) sums[size_t(x)] += src.row(y + radius + 1)[x];
        }
        if (y - radius >= 0) {
            for (int x = 0; x < src.stride; ++x) sums[size_t(x)] -= src.row(y - radius)[x];
        }
    }
}

#ifdef __SSE2__
// The bilinear mix of the pixel pairs at `top` and `bottom`, as resample()'s
// scalar mix makes it, all four channels at once: each channel's weighted sum
// is at most 255 * 256 and fits a 16-bit lane, so the result is the same to
// the bit. Without a branch for clear pixels: at a figure's edges it was
// mispredicted more often than the mix costs.
inline quint32 mixPairs(const quint32* top, const quint32* bottom, quint32 fx, quint32 fy) {
    const __m128i ab8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
    const __m128i cd8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom));
    const quint32 wa = (256 - fx) * (256 - fy) >> 8, wb = fx * (256 - fy) >> 8,
                  wc = (256 - fx) * fy >> 8, wd = 256 - wa - wb - wc;
    // Each weight in the four lanes of its pixel.
    const auto spread = [](quint32 first, quint32 second) {
        const __m128i w = _mm_cvtsi32_si128(int(first | second << 16));
        const __m128i twice = _mm_unpacklo_epi16(w, w);
        return _mm_unpacklo_epi32(twice, twice);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i ab = _mm_unpacklo_epi8(ab8, zero), cd = _mm_unpacklo_epi8(cd8, zero);
    __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(ab, spread(wa, wb)), _mm_mullo_epi16(cd, spread(wc, wd)));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

// (x * y) >> 8 in each 16-bit lane, for factors of 0..256, whose products
// reach 65536.
inline __m128i productOver256(__m128i x, __m128i y) {
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(x, y), 8),
                        _mm_srli_epi16(_mm_mullo_epi16(x, y), 8));
}

// Four output pixels in a row, each as mixPairs() makes it: `top` holds each
// one's upper pixel pair, inside the source, and `u` and `v` its 16.16 source
// position in 32-bit lanes. The weights of all four are worked out at once;
// each channel's four products are summed in a 32-bit lane, upper and lower
// pixels interleaved so that two multiply-adds make them.
inline void mixFour(const quint32* const top[4], qsizetype stride, __m128i u, __m128i v,
                    quint32* out) {
    const __m128i low8 = _mm_set1_epi32(0xff), low16 = _mm_set1_epi32(0xffff),
                  full = _mm_set1_epi32(256);
    const __m128i fx = _mm_and_si128(_mm_srli_epi32(u, 8), low8),
                  fy = _mm_and_si128(_mm_srli_epi32(v, 8), low8);
    // Each pixel's 16-bit lanes (256 - fx, fx) times (256 - fy, 256 - fy)
    // give (wa, wb); times (fy, fy) they give wc, and wd is what the others
    // leave of 256.
    const __m128i across = _mm_add_epi32(_mm_sub_epi32(full, fx), _mm_slli_epi32(fx, 16));
    const __m128i up = _mm_sub_epi32(full, fy);
    const __m128i ab = productOver256(across, _mm_or_si128(up, _mm_slli_epi32(up, 16)));
    const __m128i c =
        _mm_and_si128(productOver256(across, _mm_or_si128(fy, _mm_slli_epi32(fy, 16))), low16);
    const __m128i d = _mm_sub_epi32(
        full, _mm_add_epi32(_mm_add_epi32(_mm_and_si128(ab, low16), _mm_srli_epi32(ab, 16)), c));
    // (wa, wc) and (wb, wd) in each pixel's 16-bit lanes.
    const __m128i ac = _mm_or_si128(_mm_and_si128(ab, low16), _mm_slli_epi32(c, 16));
    const __m128i bd = _mm_or_si128(_mm_srli_epi32(ab, 16), _mm_slli_epi32(d, 16));
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&](int k, __m128i wac, __m128i wbd) {
        const __m128i mixed =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top[k])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top[k] + stride)));
        const __m128i left = _mm_unpacklo_epi8(mixed, zero), right = _mm_unpackhi_epi8(mixed, zero);
        return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(left, wac), _mm_madd_epi16(right, wbd)),
                              8);
    };
    const __m128i s0 = sum(0, _mm_shuffle_epi32(ac, 0x00), _mm_shuffle_epi32(bd, 0x00)),
                  s1 = sum(1, _mm_shuffle_epi32(ac, 0x55), _mm_shuffle_epi32(bd, 0x55)),
                  s2 = sum(2, _mm_shuffle_epi32(ac, 0xaa), _mm_shuffle_epi32(bd, 0xaa)),
                  s3 = sum(3, _mm_shuffle_epi32(ac, 0xff), _mm_shuffle_epi32(bd, 0xff));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
}
#endif

// The outputs x in [0, width) whose source column or row, (start + x * step)
// >> 16 in 16.16 fixed point, lies within [low, high], as a half-open range:
// one range, as the position moves one way along an output row.
std::pair<int, int> reach(qint64 start, qint64 step, qint64 low, qint64 high, int width) {
    // x * step within [from, to].
    const qint64 from = low * 65536 - start, to = high * 65536 + 65535 - start;
    if (step == 0) return from <= 0 && to >= 0 ? std::pair(0, width) : std::pair(0, 0);
    const auto floorDiv = [](qint64 a, qint64 b) {
        const qint64 q = a / b;
        return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
    };
    const qint64 first = step > 0 ? -floorDiv(-from, step) : -floorDiv(-to, step);
    const qint64 last = step > 0 ? floorDiv(to, step) : floorDiv(from, step);
    const int begin = int(std::clamp<qint64>(first, 0, width));
    return {begin, std::max(begin, int(std::clamp<qint64>(last + 1, 0, width)))};
}

// Where two reaches meet.
std::pair<int, int> meet(std::pair<int, int> a, std::pair<int, int> b) {
    const int begin = std::max(a.first, b.first);
    return {begin, std::max(begin, std::min(a.second, b.second))};
}

// Bilinear resampling of `image` through `forward` (image pixels to output
// pixels) into an image of `size`.
QImage resample(const QImage& image, const QTransform& forward, const QSize& size) {
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || src.isNull()) return out;
    const QTransform back = forward.inverted();
    const auto* bits = reinterpret_cast<const quint32*>(src.constBits());
    const qsizetype stride = src.bytesPerLine() / 4;
    // Outside the image is transparent, which also smooths the turned edges.
    auto pixel = [&](int x, int y) -> quint32 {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return bits[y * stride + x];
    };
    // Weights of 0..256; two channels at a time in the spare bits of a word.
    auto mix = [](quint32 a, quint32 b, quint32 c, quint32 d, quint32 fx, quint32 fy) {
        const quint32 wa = (256 - fx) * (256 - fy) >> 8, wb = fx * (256 - fy) >> 8,
                      wc = (256 - fx) * fy >> 8, wd = 256 - wa - wb - wc;
        const quint32 rb = ((a & 0xff00ff) * wa + (b & 0xff00ff) * wb + (c & 0xff00ff) * wc +
                            (d & 0xff00ff) * wd) >>
                           8;
        const quint32 ag = ((a >> 8 & 0xff00ff) * wa + (b >> 8 & 0xff00ff) * wb +
                            (c >> 8 & 0xff00ff) * wc + (d >> 8 & 0xff00ff) * wd);
        return (rb & 0xff00ff) | (ag & 0xff00ff00);
    };
    // Source positions in 16.16 fixed point, stepped along each row.
    constexpr double kOne = 65536;
    const auto du = qint32(std::lround(back.m11() * kOne)),
               dv = qint32(std::lround(back.m12() * kOne));
    // The mix of four pixels all inside the source, the top left at (i, j).
    const auto inside = [&](int i, int j, quint32 fx, quint32 fy) {
        const quint32* p = bits + j * stride + i;
#ifdef __SSE2__
        return mixPairs(p, p + stride, fx, fy);
#else
        const quint32 a = p[0], b = p[1], c = p[stride], d = p[stride + 1];
        // Sprites are mostly clear around the figure.
        return (a | b | c | d) ? mix(a, b, c, d, fx, fy) : 0;
#endif
    };
#ifdef __SSE2__
    // Source offsets come from one multiply-add of 16-bit lanes (i, j) and
    // (1, stride), for sources of up to 32767 pixels a side.
    const bool narrow = h < 32768 && stride < 32768;
    const __m128i low16 = _mm_set1_epi32(0xffff),
                  toOffset = _mm_set1_epi32(int(1 | quint32(narrow ? stride : 0) << 16));
#endif
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        // Pixel centres map to pixel centres.
        const QPointF start = back.map(QPointF(0.5, y + 0.5)) - QPointF(0.5, 0.5);
        const qint64 u0 = std::lround(start.x() * kOne), v0 = std::lround(start.y() * kOne);
        // Where any of the four pixels around the source position is inside
        // the source, and where all four are: the turned corners are clear
        // and the middle needs no bounds.
        const auto [nearFrom, nearTo] =
            meet(reach(u0, du, -1, w - 1, width), reach(v0, dv, -1, h - 1, width));
        auto [innerFrom, innerTo] =
            meet(reach(u0, du, 0, w - 2, width), reach(v0, dv, 0, h - 2, width));
        if (innerFrom >= innerTo) innerFrom = innerTo = nearTo;
        std::fill(line, line + nearFrom, 0u);
        std::fill(line + nearTo, line + width, 0u);
        const auto edge = [&](int from, int to) {
            auto u = qint32(u0 + qint64(from) * du), v = qint32(v0 + qint64(from) * dv);
            for (int x = from; x < to; ++x, u += du, v += dv) {
                const int i = u >> 16, j = v >> 16;
                const quint32 fx = quint32(u >> 8) & 0xff, fy = quint32(v >> 8) & 0xff;
                if (i >= 0 && j >= 0 && i < w - 1 && j < h - 1) {
                    line[x] = inside(i, j, fx, fy);
                } else if (i < -1 || j < -1 || i >= w || j >= h) {
                    line[x] = 0;
                } else {
                    line[x] = mix(pixel(i, j), pixel(i + 1, j), pixel(i, j + 1),
                                  pixel(i + 1, j + 1), fx, fy);
                }
            }
        };
        edge(nearFrom, innerFrom);
        auto u = qint32(u0 + qint64(innerFrom) * du), v = qint32(v0 + qint64(innerFrom) * dv);
        int x = innerFrom;
#ifdef __SSE2__
        if (narrow) {
            __m128i us = _mm_add_epi32(_mm_set1_epi32(u), _mm_set_epi32(3 * du, 2 * du, du, 0)),
                    vs = _mm_add_epi32(_mm_set1_epi32(v), _mm_set_epi32(3 * dv, 2 * dv, dv, 0));
            const __m128i usStep = _mm_set1_epi32(4 * du), vsStep = _mm_set1_epi32(4 * dv);
            for (; x + 4 <= innerTo; x += 4) {
                // Each pixel's (i, j) in 16-bit lanes, and j * stride + i.
                const __m128i at = _mm_madd_epi16(
                    _mm_or_si128(_mm_srli_epi32(us, 16), _mm_andnot_si128(low16, vs)), toOffset);
                const quint32* const top[4] = {
                    bits + _mm_cvtsi128_si32(at),
                    bits + _mm_cvtsi128_si32(_mm_srli_si128(at, 4)),
                    bits + _mm_cvtsi128_si32(_mm_srli_si128(at, 8)),
                    bits + _mm_cvtsi128_si32(_mm_srli_si128(at, 12)),
                };
                mixFour(top, stride, us, vs, line + x);
                us = _mm_add_epi32(us, usStep);
                vs = _mm_add_epi32(vs, vsStep);
            }
            u = qint32(u0 + qint64(x) * du);
            v = qint32(v0 + qint64(x) * dv);
        }
#endif
        for (; x < innerTo; ++x, u += du, v += dv)
            line[x] = inside(u >> 16, v >> 16, quint32(u >> 8) & 0xff, quint32(v >> 8) & 0xff);
        edge(innerTo, nearTo);
    }
    return out;
}

}  // namespace

namespace ImageEffects {

QImage gaussianBlur(QImage image, double sigma, bool expand) {
    QImage src = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0.1 || src.isNull()) return src;
    if (expand) {
        int pad = int(std::ceil(sigma * 3));
        QImage grown(src.width() + 2 * pad, src.height() + 2 * pad,
                     QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        QPainter p(&grown);
        p.drawImage(pad, pad, src);
        p.end();
        src = std::move(grown);
    }
    QImage tmp(src.size(), src.format());
    for (int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        boxPass(src, tmp, r, true);
        boxPass(tmp, src, r, false);
    }
    return src;
}

QImage shadow(const QImage& image, const QColor& color, double sigma) {
    // A translucent colour rounds the tinted channels and alpha apart, and
    // only blurring them all keeps those roundings as they were.
    if (sigma <= 0.1 || image.isNull() || color.alpha() < 255) {
        QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
        p.end();
        return gaussianBlur(std::move(tinted), sigma, true);
    }
    // Every pixel of the silhouette filled with an opaque colour is that
    // colour times the silhouette's alpha, so only the alpha is blurred, in
    // the passes gaussianBlur() makes, and the colour is laid on after: a
    // quarter of the sums, and the alpha the same to the bit.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pad = int(std::ceil(sigma * 3)), w = src.width(), h = src.height();
    AlphaPlane plane(w + 2 * pad, h + 2 * pad), spare = plane;
    AlphaPlane across(plane.height, plane.width), spareAcross = across;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* out = plane.row(y + pad) + pad;
        for (int x = 0; x < w; ++x) out[x] = uchar(qAlpha(in[x]));
    }
    for (int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        transpose(plane, across);
        alphaColumns(across, spareAcross, r);
        transpose(spareAcross, spare);
        alphaColumns(spare, plane, r);
    }
    std::array<QRgb, 256> tinted{};
    for (int a = 0; a < 256; ++a) {
        const auto part = [a](int channel) { return (channel * a + 127) / 255; };
        tinted[size_t(a)] = qRgba(part(color.red()), part(color.green()), part(color.blue()), a);
    }
    QImage out(plane.width, plane.height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    const int width = plane.width;
    for (int y = 0; y < plane.height; ++y) {
        const uchar* in = plane.row(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = tinted[in[x]];
    }
    return out;
}

QImage colorControls(QImage image, double saturation, double brightness, double contrast) {
    QImage out = std::move(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QRgb px = line[x];
            double r = qRed(px) / 255.0, g = qGreen(px) / 255.0, b = qBlue(px) / 255.0;
            double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            auto adjust = [&](double c) {
                c = luma + (c - luma) * saturation;
                c += brightness;
                c = (c - 0.5) * contrast + 0.5;
                return int(std::clamp(c, 0.0, 1.0) * 255 + 0.5);
            };
            line[x] = qRgba(adjust(r), adjust(g), adjust(b), qAlpha(px));
        }
    }
    return out;
}

QPointF turnedCentre(const QSize& size, double radians) {
    return turning(size, radians).map(QPointF(size.width() / 2.0, size.height() / 2.0));
}

QImage turned(const QImage& image, double radians) {
    return turned(image, image.size(), radians);
}

QImage turned(const QImage& image, const QSize& size, double radians) {
    if (image.isNull() || size.isEmpty()) return QImage();
    QRect box;
    const QTransform forward = QTransform::fromScale(double(size.width()) / image.width(),
                                                     double(size.height()) / image.height()) *
                               turning(size, radians, &box);
    return resample(image, forward, box.size());
}

QImage resized(const QImage& image, const QSize& size) {
    if (image.isNull() || size.isEmpty()) return QImage();
    return resample(image,
                    QTransform::fromScale(double(size.width()) / image.width(),
                                          double(size.height()) / image.height()),
                    size);
}

}  // namespace ImageEffects
