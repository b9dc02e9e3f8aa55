/*
 * Turns two green-backed sheets into PNG poses of matching scale. For one sheet, cut() decodes the
 * bytes, measures the background colour along the border, floods the background, softens the
 * edges, labels the connected parts and sorts them into a three by three grid. slice() runs cut()
 * on both sheets, returns the first error it meets, then scales and encodes the figures. The pixel
 * planes in cut() share the index y * w + x, and later steps read what earlier ones wrote, so the
 * order of the passes matters.
 */
#include "characters/CharacterSlicer.h"

#include "platform/Lang.h"
#include "stage/Pose.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The result follows the order of Poses::all(): 0 takes the first nine poses and 9 the next nine.
// A name's position here is also its grid cell.
QStringList poseNames(int first) {
    QStringList names;
    for (Pose pose : Poses::all().mid(first, 9)) names << Poses::rawValue(pose);
    return names;
}

// One connected part of the keyed sheet.
struct Comp {
    qint64 size = 0;
    // Each minimum starts at the largest value and each maximum at zero, so the first pixel added
    // sets all four bounds.
    qint64 x0 = std::numeric_limits<qint64>::max();
    qint64 x1 = 0;
    qint64 y0 = std::numeric_limits<qint64>::max();
    qint64 y1 = 0;
};

// Reads the sheet's size from its header first, so a small file that claims
// an enormous image is refused before any memory is set aside for it. Qt's
// own allocation limit stays on as a second guard.
std::optional<QImage> decode(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const auto tooLarge = [](QSize s) {
        // Both limits are needed: 8192 × 4882 passes with 39,993,344 pixels, while 8192 × 4883 is
        // within the side limit but exceeds the pixel limit. The product is taken in 64 bits so it
        // cannot overflow.
        return s.width() > CharacterSlicer::kMaxSide || s.height() > CharacterSlicer::kMaxSide ||
               qint64(s.width()) * s.height() > CharacterSlicer::kMaxPixels;
    };
    // Some formats give no size before decoding. They pass here, and the decoded image is measured
    // again below.
    if (size.isValid() && tooLarge(size)) return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull() || tooLarge(image.size())) return std::nullopt;
    return image;
}

// Boolean planes are bytes: std::vector<bool> is slow to index.
using Plane = std::vector<std::uint8_t>;

// One pass of four-neighbourhood dilation, reading only `in`.
Plane dilated(const Plane& in, int w, int h) {
    Plane out(in.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const qsizetype i = qsizetype(y) * w + x;
            out[i] = in[i] || (x > 0 && in[i - 1]) || (x < w - 1 && in[i + 1]) ||
                     (y > 0 && in[i - w]) || (y < h - 1 && in[i + w]);
        }
    }
    return out;
}

// A first-in-first-out queue of pixel indices that keeps its storage.
class PixelQueue {
  public:
    explicit PixelQueue(qsizetype reserve) { items_.reserve(reserve); }
    // Popped entries stay in the vector until this call, so it must run between floods. The
    // capacity is kept for the next one.
    void clear() {
        items_.clear();
        head_ = 0;
    }
    void push(qint64 i) { items_.push_back(i); }
    bool empty() const { return head_ >= items_.size(); }
    // The caller must check empty() first; there is no bounds check.
    qint64 pop() { return items_[head_++]; }

  private:
    std::vector<qint64> items_;
    size_t head_ = 0;
};

}  // namespace

QString CharacterSlicer::SliceError::errorDescription() const {
    switch (kind_) {
        case Kind::missing:
            return TN("Sayfada %@ poz eksik", count_, QString::number(count_));
        case Kind::unreadable:
            return T("Görsel okunamadı");
        case Kind::notGreen:
            return T("Arka plan yeşil değil");
    }
    return {};
}

const QStringList& CharacterSlicer::sheet1Poses() {
    static const QStringList names = poseNames(0);
    return names;
}

const QStringList& CharacterSlicer::sheet2Poses() {
    static const QStringList names = poseNames(9);
    return names;
}

const QList<int>& CharacterSlicer::standingCells(int sheet) {
    // Cell indices counted row by row. slice() averages the middle two of four sorted heights, so
    // each list needs four entries.
    static const QList<int> first{1, 3, 4, 6}, second{0, 1, 6, 7};
    return sheet == 2 ? second : first;
}

Outcome<QList<CharacterSlicer::Figure>, CharacterSlicer::SliceError> CharacterSlicer::cut(
    const QByteArray& sheet) {
    const std::optional<QImage> decoded = decode(sheet);
    if (!decoded) return SliceError::unreadable();
    // Transparent pixels read as black, so a transparent background is no green.
    const QImage rgba = decoded->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgba.isNull()) return SliceError::unreadable();
    const int w = rgba.width(), h = rgba.height();
    const qint64 n = qint64(w) * h;

    // Floats, because the unmixing below gives fractions and intermediate values outside 0 to 255.
    std::vector<float> r(n), g(n), b(n);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const qint64 i = qint64(y) * w + x;
            // This format stores the bytes as red, green, blue, alpha on every platform, so fixed
            // offsets work.
            r[i] = line[4 * x];
            g[i] = line[4 * x + 1];
            b[i] = line[4 * x + 2];
        }
    }

    // Corner pixels are listed twice. The flood checks the background plane before queueing, so
    // they are still handled once.
    std::vector<qint64> border;
    border.reserve(2 * w + 2 * h);
    for (int x = 0; x < w; ++x) {
        border.push_back(x);
        border.push_back(x + qint64(w) * (h - 1));
    }
    for (int y = 0; y < h; ++y) {
        border.push_back(qint64(y) * w);
        border.push_back(qint64(y) * w + w - 1);
    }
    // A median ignores a figure that touches the edge, as long as the background covers more than
    // half of the border.
    const auto median = [&border](const std::vector<float>& plane) {
        std::vector<float> values;
        values.reserve(border.size());
        for (qint64 i : border) values.push_back(plane[i]);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const float bgR = median(r), bgG = median(g), bgB = median(b);
    // How far green stands above the stronger of red and blue. A border of (20, 220, 40) gives 220
    // - 40 = 180, and the later thresholds are fractions of this value.
    const float excess = bgG - std::max(bgR, bgB);
    if (!(excess > 60.0f)) return SliceError::notGreen();

    std::vector<float> greenness(n);
    Plane mask(n);
    for (qint64 i = 0; i < n; ++i) {
        greenness[i] = g[i] - std::max(r[i], b[i]);
        // With an excess of 180, a pixel counts as possible background above a greenness of 54. It
        // becomes background only if a flood reaches it.
        mask[i] = greenness[i] > 0.3f * excess;
    }

    // Background: the mask reached from the border, then every strongly
    // green pocket a figure encloses (the gap between an arm and the body).
    Plane background(n, 0);
    PixelQueue queue(n / 2);
    // Pixels are marked when queued, not when popped, so none enters the queue twice in a flood.
    const auto spread = [&](qint64 i) {
        const int x = int(i % w), y = int(i / w);
        const auto visit = [&](qint64 j) {
            if (mask[j] && !background[j]) {
                background[j] = 1;
                queue.push(j);
            }
        };
        if (x > 0) visit(i - 1);
        if (x < w - 1) visit(i + 1);
        if (y > 0) visit(i - w);
        if (y < h - 1) visit(i + w);
    };
    queue.clear();
    for (qint64 i : border) {
        if (mask[i] && !background[i]) {
            background[i] = 1;
            queue.push(i);
        }
    }
    while (!queue.empty()) spread(queue.pop());
    for (qint64 i = 0; i < n; ++i) {
        // A pocket needs a stronger green to start than to grow: with an excess of 180 it starts
        // above 90 and then spreads through the mask above 54. A weakly green patch on clothing
        // therefore does not open a hole by itself.
        if (greenness[i] > 0.5f * excess && !background[i]) {
            queue.clear();
            background[i] = 1;
            queue.push(i);
            while (!queue.empty()) spread(queue.pop());
        }
    }

    // Three passes reach every pixel within three horizontal or vertical steps of the background.
    // The result includes the background itself, which the loop below skips.
    const Plane near = dilated(dilated(dilated(background, w, h), w, h), w, h);
    std::vector<float> alpha(n);
    Plane edge(n, 0);
    for (qint64 i = 0; i < n; ++i) alpha[i] = background[i] ? 0.0f : 1.0f;
    // Takes the background's green back out of a colour mixed with it.
    const auto unmix = [&](qint64 i) {
        // The floor avoids a division by zero for fully transparent pixels. As an example, green
        // 160 over a background green of 220 at alpha 0.5 becomes (160 - 110) / 0.5 = 100.
        const float a = std::max(0.001f, alpha[i]);
        r[i] = std::clamp((r[i] - bgR * (1 - a)) / a, 0.0f, 255.0f);
        g[i] = std::clamp((g[i] - bgG * (1 - a)) / a, 0.0f, 255.0f);
        b[i] = std::clamp((b[i] - bgB * (1 - a)) / a, 0.0f, 255.0f);
    };
    for (qint64 i = 0; i < n; ++i) {
        if (!near[i] || background[i]) continue;
        edge[i] = 1;
        // Greenness 45 with an excess of 180 gives alpha 0.75, and a pixel with no green lead
        // stays opaque. Alpha must be set before unmix(), which reads it.
        alpha[i] = std::clamp(1 - greenness[i] / excess, 0.0f, 1.0f);
        unmix(i);
    }
    for (qint64 i = 0; i < n; ++i) {
        // Catches green cast deeper inside the figure than the three-step band. The greenness
        // plane still holds values from the original colours, so the pass above does not affect
        // this test.
        if (background[i] || edge[i] || !(greenness[i] > 0.2f * excess)) continue;
        edge[i] = 1;  // spill joins the edge plane for the green clamp
        alpha[i] = std::min(std::clamp(1 - greenness[i] / excess, 0.0f, 1.0f), alpha[i]);
        unmix(i);
    }
    // One step wider than the corrected pixels, so their direct neighbours lose a green fringe
    // too. Green may then exceed the stronger of red and blue by at most 10.
    const Plane clampZone = dilated(edge, w, h);
    for (qint64 i = 0; i < n; ++i) {
        if (clampZone[i]) g[i] = std::min(g[i], std::max(r[i], b[i]) + 10);
    }

    // Four-connected parts of the opaque pixels.
    std::vector<qint32> labels(n, 0);
    // Entry 0 is a placeholder, so a label indexes this list directly. Label 0 means background or
    // a soft pixel with alpha of 0.5 or less.
    QList<Comp> comps{Comp{}};
    for (qint64 start = 0; start < n; ++start) {
        if (!(alpha[start] > 0.5f) || labels[start] != 0) continue;
        const qint32 label = qint32(comps.size());
        Comp comp;
        labels[start] = label;
        queue.clear();
        queue.push(start);
        while (!queue.empty()) {
            const qint64 i = queue.pop();
            const qint64 x = i % w, y = i / w;
            ++comp.size;
            comp.x0 = std::min(comp.x0, x);
            comp.x1 = std::max(comp.x1, x);
            comp.y0 = std::min(comp.y0, y);
            comp.y1 = std::max(comp.y1, y);
            const auto visit = [&](qint64 j) {
                if (alpha[j] > 0.5f && labels[j] == 0) {
                    labels[j] = label;
                    queue.push(j);
                }
            };
            if (x > 0) visit(i - 1);
            if (x < w - 1) visit(i + 1);
            if (y > 0) visit(i - w);
            if (y < h - 1) visit(i + w);
        }
        comps.append(comp);
    }

    // Drops specks: a 1024 × 1024 sheet needs parts of at least 524 pixels, and small sheets at
    // least 60.
    const qint64 minSize = std::max<qint64>(60, n / 2000);
    QList<QList<qint32>> cells(9);
    for (qint32 label = 1; label < comps.size(); ++label) {
        const Comp& c = comps[label];
        if (c.size < minSize) continue;
        // The centre of the part's bounding box picks the cell, so a limb may cross a grid line.
        // With w = 900, a part from 310 to 500 has centre 405, and 405 * 3 / 900 gives column 1.
        const qint64 column = std::min<qint64>(2, ((c.x0 + c.x1) / 2 * 3) / w);
        const qint64 row = std::min<qint64>(2, ((c.y0 + c.y1) / 2 * 3) / h);
        cells[row * 3 + column].append(label);
    }

    QList<Figure> figures;
    for (int cell = 0; cell < 9; ++cell) {
        // Cutting stops at the first empty cell, and the count covers it and the cells after it:
        // an empty cell 7 reports 2.
        if (cells[cell].isEmpty()) return SliceError::missing(9 - cell);
        qint32 main = cells[cell].first();
        for (qint32 label : cells[cell]) {
            if (comps[label].size > comps[main].size) main = label;
        }
        // Label 0 is included so that the soft outline pixels, which belong to no part, are copied
        // along with the figure.
        QSet<qint32> parts{0};
        qint64 x0 = comps[main].x0, x1 = comps[main].x1, y0 = comps[main].y0, y1 = comps[main].y1;
        for (qint32 label : cells[cell]) {
            const Comp& c = comps[label];
            // Detached parts stay if they have at least 1/200 of the main part's size: beside
            // 40,000 pixels, a part of 200 is kept.
            if (c.size < comps[main].size / 200) continue;
            parts.insert(label);
            x0 = std::min(x0, c.x0);
            x1 = std::max(x1, c.x1);
            y0 = std::min(y0, c.y0);
            y1 = std::max(y1, c.y1);
        }
        // The bounds cover only pixels above half alpha. Six more on each side make room for the
        // soft edge, cut off at the sheet's border.
        const qint64 left = std::max<qint64>(0, x0 - 6), right = std::min<qint64>(x1 + 6, w - 1);
        const qint64 top = std::max<qint64>(0, y0 - 6), bottom = std::min<qint64>(y1 + 6, h - 1);
        QImage image(int(right - left + 1), int(bottom - top + 1),
                     QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) return SliceError::unreadable();
        image.fill(0);
        for (qint64 y = top; y <= bottom; ++y) {
            uchar* line = image.scanLine(int(y - top));
            for (qint64 x = left; x <= right; ++x) {
                const qint64 i = y * w + x;
                const float a = alpha[i];
                // The crop rectangle can overlap a neighbour's figure, so pixels labelled as
                // another part are left transparent.
                if (!(a > 0.004f) || !parts.contains(labels[i])) continue;
                uchar* px = line + 4 * (x - left);
                // The format is premultiplied, so colour is scaled by alpha: red 200 at alpha 0.5
                // is stored as 100 with an alpha byte of 127.
                px[0] = uchar(r[i] * a);
                px[1] = uchar(g[i] * a);
                px[2] = uchar(b[i] * a);
                px[3] = uchar(a * 255);
            }
        }
        figures.append(Figure{image, int(comps[main].y1 - comps[main].y0 + 1)});
    }
    return figures;
}

QImage CharacterSlicer::resized(const QImage& image, double scale) {
    const int width = std::max<long>(1, std::lround(image.width() * scale));
    const int height = std::max<long>(1, std::lround(image.height() * scale));
    const QImage scaled =
        image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

std::optional<QByteArray> CharacterSlicer::png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return data;
}

CharacterSlicer::Result CharacterSlicer::slice(const QByteArray& sheet1, const QByteArray& sheet2) {
    const auto first = cut(sheet1);
    if (!first) return first.error();
    const auto second = cut(sheet2);
    if (!second) return second.error();

    CharacterStore::Poses poses;
    for (int sheet : {1, 2}) {
        const QList<Figure>& figures = sheet == 1 ? *first : *second;
        const QStringList& names = sheet == 1 ? sheet1Poses() : sheet2Poses();
        std::vector<int> heights;
        for (int cell : standingCells(sheet)) heights.push_back(figures[cell].bodyHeight);
        std::sort(heights.begin(), heights.end());
        // The mean of the middle two heights, so one unusually tall or short figure does not set
        // the scale. Heights 600, 700, 720 and 900 give 710, and 355 / 710 = 0.5.
        const double median = (heights[1] + heights[2]) / 2.0;
        const double scale = standingHeight / std::max(1.0, median);
        for (int cell = 0; cell < 9; ++cell) {
            // The shared scale keeps a sitting or bending figure in proportion to the standing
            // ones instead of stretching it to their height.
            if (auto data = png(resized(figures[cell].image, scale))) {
                poses.insert(names[cell], *data);
            }
        }
    }
    return poses;
}
