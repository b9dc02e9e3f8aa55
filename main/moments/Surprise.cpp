/*
 * Turns a gift into JSON and back, turns it into a partner reminder, and reduces pictures to JPEG
 * bytes small enough to travel inside a gift. Reading rejects a gift with a malformed field, and
 * one rejected gift voids the whole list. Both compress() overloads share one scaling and encoding
 * step; the path version only adds the decoding.
 */
#include "moments/Surprise.h"

#include "moments/PartnerSketch.h"
#include "platform/OutsideImage.h"
#include "platform/RunLoop.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QPainter>

namespace {
bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}
}  // namespace

QJsonObject Surprise::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)}, {"date", Json::fromDate(date)}};
    if (text) o["text"] = *text;
    if (lines) o["lines"] = GameLine::toJson(*lines);
    if (photo) o["photo"] = QString::fromLatin1(photo->toBase64());
    if (photoPath) o["photoPath"] = *photoPath;
    return o;
}

std::optional<Surprise> Surprise::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    auto id = Json::uuid(o.value("id"));
    auto date = Json::toDate(o.value("date"));
    if (!value.isObject() || !id || !date) return std::nullopt;
    Surprise surprise{.id = *id, .date = *date};
    QJsonValue v = o.value("text");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        surprise.text = v.toString();
    }
    v = o.value("lines");
    if (!isAbsent(v)) {
        surprise.lines = GameLine::listFromJson(v);
        if (!surprise.lines) return std::nullopt;
    }
    v = o.value("photo");
    if (!isAbsent(v)) {
        if (!v.isString()) return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        surprise.photo = *decoded;
    }
    v = o.value("photoPath");
    // A photoPath of another type is ignored, unlike the fields above, which make the gift
    // unreadable.
    if (v.isString()) surprise.photoPath = v.toString();
    return surprise;
}

std::optional<QList<Surprise>> Surprise::listFromJson(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<Surprise> list;
    for (const QJsonValue& v : value.toArray()) {
        auto gift = fromJson(v);
        if (!gift) return std::nullopt;
        list.append(*gift);
    }
    return list;
}

bool Surprise::isEmpty() const {
    // The photo is tested for presence, not size, and photoPath does not count as content.
    return (!text || text->isEmpty()) && (!lines || lines->isEmpty()) && !photo;
}

Reminder Surprise::reminder() const {
    const QList<Stroke> strokes = PartnerSketch::strokes(lines.value_or(QList<GameLine>{}));
    Reminder r;
    r.kind = Reminder::Kind::partner;
    r.text = text.value_or(QString());
    // Without strokes the canvas keeps the reminder's own default, so a gift of text alone sets
    // neither field.
    if (!strokes.isEmpty()) {
        r.strokes = strokes;
        r.canvas = PartnerSketch::kCanvas;
    }
    r.due = RunLoop::now();
    r.delivered = true;
    r.done = false;
    return r;
}

std::optional<QByteArray> Surprise::compress(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const double W = image.width(), H = image.height();
    // The cap of 1.0 prevents enlarging: 2400 x 1600 gives s = 0.5 and 1200 x 800, while 600 x 400
    // stays as it is.
    const double s = std::min(kMaxPhotoSide / std::max(W, H), 1.0);
    const int w = int(W * s), h = int(s * H);
    // Truncation can bring a very thin side to zero: 3000 x 2 gives s = 0.4 and h = int(0.8) = 0.
    if (w <= 0 || h <= 0) return std::nullopt;
    QImage target(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and RGB32 has no alpha, so white is what shows behind
    // transparent parts.
    target.fill(Qt::white);
    {
        // The inner scope ends the painter before the writer reads target.
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangle keeps its fractions and may reach past the truncated bitmap by less than a
        // pixel, so no white seam is left at the edge.
        p.drawImage(QRectF(0, 0, W * s, s * H), image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(int(kJpegQuality * 100));
    if (!writer.write(target)) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> Surprise::compress(const QString& path) {
    const auto image = OutsideImage::fromFile(path);
    if (!image) return std::nullopt;
    return compress(*image);
}
