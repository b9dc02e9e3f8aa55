#include "platform/LayerRenderer.h"

#include "platform/ImageEffects.h"
#include "platform/LayerClock.h"

#include <QCache>
#include <QLineF>
#include <QPainterPathStroker>
#include <QTextOption>
#include <QVarLengthArray>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath p;
    if (radius > 0)
        p.addRoundedRect(r, radius, radius);
    else
        p.addRect(r);
    return p;
}

// Where the contents image goes inside the bounds for a gravity (y up).
QRectF contentsRect(const LayerProps& p) {
    const QRectF& b = p.bounds;
    QSizeF img = QSizeF(p.contents.size()) / std::max(p.contentsScale, 1e-6);
    switch (p.contentsGravity) {
        case ContentsGravity::Resize:
            return b;
        case ContentsGravity::ResizeAspect:
        case ContentsGravity::ResizeAspectFill: {
            double sx = b.width() / std::max(img.width(), 1e-6);
            double sy = b.height() / std::max(img.height(), 1e-6);
            double s = p.contentsGravity == ContentsGravity::ResizeAspect ? std::min(sx, sy)
                                                                          : std::max(sx, sy);
            QSizeF size = img * s;
            return QRectF(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2,
                          size.width(), size.height());
        }
        case ContentsGravity::Center:
            return QRectF(b.center().x() - img.width() / 2, b.center().y() - img.height() / 2,
                          img.width(), img.height());
        case ContentsGravity::Bottom:
            return QRectF(b.center().x() - img.width() / 2, b.y(), img.width(), img.height());
        case ContentsGravity::Top:
            return QRectF(b.center().x() - img.width() / 2, b.bottom() - img.height(), img.width(),
                          img.height());
    }
    return b;
}

quint64 pathHash(const QPainterPath& path) {
    size_t h = qHash(path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto& e = path.elementAt(i);
        h = qHashMulti(h, e.x, e.y, int(e.type));
    }
    return h;
}

// Blurred shadows and shape outlines are shared by every layer that casts or
// draws the same one: a burst of hearts blurs and strokes each size once.
QCache<quint64, QImage>& sharedImages() {
    static QCache<quint64, QImage> cache(32 * 1024 * 1024);  // bytes
    return cache;
}

// Prepared frames of squashing and swaying images: a scene's moves repeat
// within the budget, and an idle program keeps none of them.
QCache<quint64, QImage>& sharedFrames() {
    static QCache<quint64, QImage> cache(LayerRenderer::kPreparedFrameBudget);  // bytes
    return cache;
}

const QImage& shared(quint64 key, const std::function<QImage()>& make,
                     QCache<quint64, QImage>& cache = sharedImages()) {
    if (QImage* image = cache.object(key)) return *image;
    auto* image = new QImage(make());
    const qsizetype bytes = std::max<qsizetype>(1, image->sizeInBytes());
    if (!cache.insert(key, image, bytes)) {
        static QImage last;
        last = make();
        return last;
    }
    return *cache.object(key);
}

// Turns steeper than this are a free spin: too many frames to keep.
constexpr double kMaxPreparedTurn = 0.35;  // radians
constexpr double kTurnStep = 0.01;         // radians between prepared frames

// What a frame of `px` is resampled from: the image, or for a size below
// half of it the image's half-size copy, prepared once. Resampling reads
// every pixel of its source, so each size of a growing sprite would cost the
// whole large image otherwise. One level only: each halving softens the edges.
QImage resamplingSource(const QImage& image, const QSize& px) {
    const QSize half((image.width() + 1) / 2, (image.height() + 1) / 2);
    const bool fromHalf = px.width() <= half.width() && px.height() <= half.height() &&
                          half.width() >= 32 && half.height() >= 32;
    if (!fromHalf) return image;
    return shared(
        qHashMulti(image.cacheKey(), half.width(), half.height(), 3),
        [&] { return image.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
        sharedFrames());
}

// The image smoothly scaled to `px`.
QImage smoothlySized(const QImage& image, const QSize& px) {
    if (image.size() == px) return image;
    const QImage source = resamplingSource(image, px);
    return source.size() == px ? source
                               : source.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Copies an image at whole device pixels. Without the smoothing hint, which
// changes nothing here: with it, Qt blends the image span by span and hands
// tall ones to its thread pool instead of blending it whole. The painter's
// state is set and put back by hand: saving it copies all of it.
void drawAtPixel(QPainter& painter, const QPoint& at, const QImage& image) {
    const QTransform world = painter.worldTransform();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(QTransform());
    if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(at, image);
    if (smooth) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setWorldTransform(world);
}

// Draws a prepared frame at whole device pixels so that `inFrame` lands
// where `full` puts the centre of an image of `size`.
void drawWhole(QPainter& painter, const QImage& frame, const QTransform& full, const QSize& size,
               const QPointF& inFrame) {
    const QPointF centre = full.map(QPointF(size.width() / 2.0, size.height() / 2.0));
    drawAtPixel(painter,
                QPoint(int(std::lround(centre.x() - inFrame.x())),
                       int(std::lround(centre.y() - inFrame.y()))),
                frame);
}

// An image that squashes, breathes or sways: drawn from a frame prepared once
// per whole-pixel size and hundredth of a radian, shared by every layer that
// shows it, and copied at whole pixels. Drawing it turned or scaled on every
// frame sends each frame through Qt's threaded smooth path.
bool drawPreparedFrame(QPainter& painter, const QRectF& r, const QImage& image) {
    if (painter.device()->devicePixelRatio() != 1 || image.isNull() || r.isEmpty()) return false;
    const QTransform& m = painter.worldTransform();
    if (m.type() > QTransform::TxRotate) return false;
    // Image pixels (y down) to device pixels.
    QTransform local;
    local.translate(r.x(), r.y() + r.height());
    local.scale(r.width() / image.width(), -r.height() / image.height());
    const QTransform full = local * m;
    const double sx = std::hypot(full.m11(), full.m12());
    const double sy = std::hypot(full.m21(), full.m22());
    if (full.determinant() <= 0 ||
        std::abs(full.m11() * full.m21() + full.m12() * full.m22()) > 1e-6 * sx * sy)
        return false;  // mirrored or sheared
    const double angle = std::atan2(full.m12(), full.m11());
    if (std::abs(angle) > kMaxPreparedTurn) return false;
    const int turn = int(std::lround(angle / kTurnStep));
    const QSize px(int(std::lround(image.width() * sx)), int(std::lround(image.height() * sy)));
    if (px.isEmpty()) return true;
    if (px.width() > 1024 || px.height() > 1024) return false;
    const auto sized = [&] { return smoothlySized(image, px); };
    const quint64 uprightKey = qHashMulti(image.cacheKey(), px.width(), px.height(), 0, 2);
    if (turn == 0) {
        drawWhole(painter, shared(uprightKey, sized, sharedFrames()), full, image.size(),
                  QPointF(px.width() / 2.0, px.height() / 2.0));
        return true;
    }
    // Sized and turned in one resampling: a squash with a sway makes a new
    // size and turn almost every frame, and scaling an upright frame first
    // cost as much again and softened it twice. Held by value: the turned
    // frame's insertion may push the source out of the cache.
    const double radians = turn * kTurnStep;
    const quint64 key = qHashMulti(image.cacheKey(), px.width(), px.height(), turn, 2);
    const QImage& frame = shared(
        key,
        [&] {
            const QImage source = resamplingSource(image, px);
            return ImageEffects::turned(source, px, radians);
        },
        sharedFrames());
    drawWhole(painter, frame, full, image.size(), ImageEffects::turnedCentre(px, radians));
    return true;
}

// Draws an image upright into a rect given in y-up coordinates. An image the
// painter only moves is copied at whole device pixels: smooth transformed
// drawing hands its work to threads and costs more than it draws. One drawn
// at another size is scaled smoothly once per size, when the size holds for a
// second frame or another layer scaled it already, and shared by every layer
// that shows it; each layer holds the one it shows, so that a sprite that only
// moves never scales it again. Images (`frames`) that squash or sway are drawn
// from prepared frames.
void drawUpright(QPainter& painter, const QRectF& r, const QImage& image,
                 Layer::RenderCache::Prepared* prepared = nullptr, bool frames = false) {
    const QTransform& m = painter.worldTransform();
    if (m.type() <= QTransform::TxScale && m.m11() > 0 && m.m22() < 0 &&
        painter.device()->devicePixelRatio() == 1) {
        const QRectF d = m.mapRect(r);
        const QSize px(int(std::lround(d.width())), int(std::lround(d.height())));
        if (px.isEmpty()) return;
        const QImage* source = image.size() == px ? &image : nullptr;
        if (!source && prepared) {
            if (prepared->key != image.cacheKey() || prepared->size != px) {
                // The key the upright frames of drawPreparedFrame() use: the same image.
                const quint64 key = qHashMulti(image.cacheKey(), px.width(), px.height(), 0, 2);
                const QImage* made = sharedFrames().object(key);
                if (made || prepared->lastSize == px) {
                    prepared->image =
                        made ? *made
                             : shared(
                                   key, [&] { return smoothlySized(image, px); }, sharedFrames());
                    prepared->key = image.cacheKey();
                    prepared->size = px;
                }
                prepared->lastSize = px;
            }
            if (prepared->key == image.cacheKey() && prepared->size == px)
                source = &prepared->image;
        }
        // A size seen for the first time, as a growing heart shows each:
        // resampled as Qt would draw it, but here and without its threads,
        // once for every heart of a burst.
        if (!source && prepared && !frames) {
            source = &shared(
                qHashMulti(image.cacheKey(), px.width(), px.height(), 0, 4),
                [&] { return ImageEffects::resized(image, px); }, sharedFrames());
        }
        if (source) {
            drawAtPixel(painter, QPoint(int(std::lround(d.x())), int(std::lround(d.y()))), *source);
            return;
        }
    }
    if (frames && drawPreparedFrame(painter, r, image)) return;
    painter.save();
    painter.translate(r.x(), r.y() + r.height());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, r.width(), r.height()), image);
    painter.restore();
}

// The part of a path between two fractions of its length, measured along
// the path flattened once: sampling it point by point costs the whole
// path's length again for every sample.
QPainterPath trimmed(const QPainterPath& path, double start, double end) {
    if (start <= 0 && end >= 1) return path;
    QPainterPath out;
    if (end <= start) return out;
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& poly : polygons) {
        for (qsizetype i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
    }
    const double from = std::max(start, 0.0) * total, to = std::min(end, 1.0) * total;
    double walked = 0;
    for (const QPolygonF& poly : polygons) {
        bool open = false;
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QLineF segment(poly[i - 1], poly[i]);
            const double length = segment.length();
            const double segmentStart = walked;
            walked += length;
            if (length <= 0 || walked < from || segmentStart > to) continue;
            const double t0 = std::max(0.0, (from - segmentStart) / length);
            const double t1 = std::min(1.0, (to - segmentStart) / length);
            if (!open) out.moveTo(segment.pointAt(t0));
            open = true;
            out.lineTo(segment.pointAt(t1));
        }
    }
    return out;
}

// The silhouette a shadow is cast from, drawn in device pixels.
QImage silhouette(const LayerProps& p, double deviceScale, QPointF& origin) {
    QRectF area = p.bounds;
    if (!p.path.isEmpty())
        area = area.united(
            p.path.boundingRect().adjusted(-p.lineWidth, -p.lineWidth, p.lineWidth, p.lineWidth));
    QSize px((area.size() * deviceScale).toSize().expandedTo(QSize(1, 1)));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter sp(&img);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.setRenderHint(QPainter::SmoothPixmapTransform);
    sp.translate(0, px.height());
    sp.scale(deviceScale, -deviceScale);
    sp.translate(-area.x(), -area.y());
    if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0)
        sp.fillPath(roundedRect(p.bounds, p.cornerRadius), Qt::black);
    if (!p.contents.isNull()) drawUpright(sp, contentsRect(p), p.contents);
    if (!p.path.isEmpty()) {
        if (p.fillColor.isValid() && p.fillColor.alpha() > 0) sp.fillPath(p.path, Qt::black);
        if (p.strokeColor.isValid() && p.lineWidth > 0)
            sp.strokePath(p.path, QPen(Qt::black, p.lineWidth));
    }
    sp.end();
    origin = area.topLeft();
    return img;
}

void drawShadow(const Layer& layer, const LayerProps& p, QPainter& painter) {
    if (p.shadowOpacity <= 0 || !p.shadowColor.isValid() || p.shadowColor.alpha() == 0) return;
    // The density the shadow is made at: the scale of the x axis, which a
    // rotation leaves alone, to the nearest quarter, so that a swinging or
    // squashing layer reuses its blurred shadow instead of blurring it again
    // on every frame.
    const QTransform& m = painter.deviceTransform();
    const double deviceScale = std::max(1.0, std::round(std::hypot(m.m11(), m.m12()) * 4) / 4);
    auto& cache = layer.renderCache();
    const QSize size = (p.bounds.size() * deviceScale).toSize();
    const QColor tint(p.shadowColor.rgb());
    const quint64 key = qHashMulti(p.contents.cacheKey(), pathHash(p.path), p.fillColor.rgba(),
                                   p.strokeColor.isValid() ? p.lineWidth : 0.0,
                                   p.backgroundColor.rgba(), p.cornerRadius, size.width(),
                                   size.height(), p.shadowRadius, deviceScale, tint.rgba());
    if (cache.shadow.isNull() || cache.shadowKey != key) {
        cache.shadow = shared(key, [&] {
            QPointF origin;
            const QImage shape = silhouette(p, deviceScale, origin);
            // The shadow radius spreads like a blur of about half its size.
            return ImageEffects::shadow(shape, tint, p.shadowRadius * deviceScale / 2);
        });
        cache.shadowKey = key;
    }
    double pad = std::ceil(p.shadowRadius * deviceScale / 2 * 3) / deviceScale;
    QRectF base = p.bounds;
    if (!p.path.isEmpty())
        base = base.united(
            p.path.boundingRect().adjusted(-p.lineWidth, -p.lineWidth, p.lineWidth, p.lineWidth));
    QRectF target = base.adjusted(-pad, -pad, pad, pad)
                        .translated(p.shadowOffset.width(), p.shadowOffset.height());
    painter.save();
    // A blur has no edges to smooth: plain sampling looks the same and keeps
    // a shadow turned beyond the prepared frames off QPainter's thread pool.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(painter.opacity() * p.shadowOpacity * p.shadowColor.alphaF());
    drawUpright(painter, target, cache.shadow, &cache.shadowPrepared, true);
    painter.restore();
}

// Whether `text` may hold a glyph drawn in colour (an emoji).
bool mayHoldColourGlyphs(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() || u == 0xFE0F || (u >= 0x2190 && u <= 0x2BFF)) return true;
    }
    return false;
}

void drawText(const Layer& layer, const LayerProps& p, QPainter& painter) {
    if (p.string.isEmpty()) return;
    QFont font = p.font;
    font.setPixelSize(std::max(1, int(std::lround(p.fontSize))));
    QTextOption option(p.alignmentMode | Qt::AlignTop);
    option.setWrapMode(p.wrapped ? QTextOption::WordWrap : QTextOption::NoWrap);
    const QTransform world = painter.worldTransform();
    painter.translate(p.bounds.x(), p.bounds.y() + p.bounds.height());
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(p.foregroundColor);
    // Laid out once while the string, font and width hold: laying it out on
    // every frame cost more than drawing it. Only upright and unscaled text
    // inside its bounds draws alike both ways; the rest is laid out each time.
    auto& cache = layer.renderCache();
    const quint64 key =
        qHashMulti(0, font.key(), p.bounds.width(), int(p.alignmentMode), p.wrapped);
    if (cache.textKey != key || cache.text.text() != p.string) {
        cache.text = QStaticText(p.string);
        cache.text.setTextFormat(Qt::PlainText);  // the partner's words, never markup
        cache.text.setTextOption(option);
        cache.text.setTextWidth(p.bounds.width());
        cache.text.prepare(QTransform(), font);
        cache.textKey = key;
    }
    const QTransform& m = painter.worldTransform();
    const QSizeF size = cache.text.size();
    // On a device that scales (a 2x screen) prepared text draws a large
    // colour glyph above its line, or out of sight.
    const bool scaled = painter.deviceTransform().type() > QTransform::TxTranslate;
    if (m.type() <= QTransform::TxTranslate && size.width() <= p.bounds.width() &&
        size.height() <= p.bounds.height() && !(scaled && mayHoldColourGlyphs(p.string)))
        painter.drawStaticText(QPointF(0, 0), cache.text);
    else
        painter.drawText(QRectF(0, 0, p.bounds.width(), p.bounds.height()), p.string, option);
    painter.setWorldTransform(world);
}

void drawGradient(const LayerProps& p, QPainter& painter) {
    if (p.colors.isEmpty()) return;
    const QRectF& b = p.bounds;
    auto at = [&](QPointF u) {
        return QPointF(b.x() + u.x() * b.width(), b.y() + u.y() * b.height());
    };
    QLinearGradient g(at(p.startPoint), at(p.endPoint));
    for (int i = 0; i < p.colors.size(); ++i) {
        double loc = p.locations.size() == p.colors.size()
                         ? p.locations[i]
                         : (p.colors.size() == 1 ? 0.0 : double(i) / (p.colors.size() - 1));
        g.setColorAt(std::clamp(loc, 0.0, 1.0), p.colors[i]);
    }
    painter.fillPath(roundedRect(b, p.cornerRadius), g);
}

// A filled and stroked outline drawn once per size, colours and density.
bool drawShapeImage(const Layer& layer, const LayerProps& p, QPainter& painter) {
    if (!p.lineDashPattern.isEmpty() || p.strokeStart > 0 || p.strokeEnd < 1) return false;
    const QTransform& m = painter.deviceTransform();
    if (m.type() > QTransform::TxScale) return false;  // turning: drawn as a path
    // Drawn at the next quarter of density up, so that a growing heart is
    // scaled down rather than up.
    const double scale = std::max(1.0, std::ceil(std::abs(m.m11()) * 4 - 1e-6) / 4);
    const bool stroked = p.strokeColor.isValid() && p.lineWidth > 0;
    // An outline without a stroke fills faster than a scaled image draws.
    if (!stroked && std::abs(std::abs(m.m11()) - scale) > 1e-6) return false;
    const double w = stroked ? p.lineWidth : 0;
    QRectF area = p.path.boundingRect().adjusted(-w, -w, w, w);
    const QSize px = (area.size() * scale).toSize() + QSize(1, 1);
    area.setSize(QSizeF(px) / scale);
    const quint64 key =
        qHashMulti(pathHash(p.path), p.fillColor.rgba(), stroked ? p.strokeColor.rgba() : 0u, w,
                   int(p.lineJoin), int(p.lineCap), scale, 1);
    const QImage& image = shared(key, [&] {
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.translate(0, px.height());
        ip.scale(scale, -scale);
        ip.translate(-area.x(), -area.y());
        if (p.fillColor.isValid() && p.fillColor.alpha() > 0) ip.fillPath(p.path, p.fillColor);
        if (stroked)
            ip.strokePath(p.path,
                          QPen(p.strokeColor, p.lineWidth, Qt::SolidLine, p.lineCap, p.lineJoin));
        return img;
    });
    drawUpright(painter, area, image, &layer.renderCache().shape);
    return true;
}

void drawShape(const Layer& layer, const LayerProps& p, QPainter& painter) {
    if (p.path.isEmpty()) return;
    if (drawShapeImage(layer, p, painter)) return;
    if (p.fillColor.isValid() && p.fillColor.alpha() > 0) painter.fillPath(p.path, p.fillColor);
    if (p.strokeColor.isValid() && p.lineWidth > 0 && p.strokeEnd > p.strokeStart) {
        QPen pen(p.strokeColor, p.lineWidth, Qt::SolidLine, p.lineCap, p.lineJoin);
        if (!p.lineDashPattern.isEmpty()) {
            QList<qreal> dashes;
            for (double d : p.lineDashPattern) dashes << d / std::max(p.lineWidth, 1e-6);
            pen.setDashPattern(dashes);
        }
        painter.strokePath(trimmed(p.path, p.strokeStart, p.strokeEnd), pen);
    }
}

// The model's values, or those with the animations applied, worked out once
// for the damage pass and the drawing of a frame.
struct Props {
    Props(const Layer& layer, double time) {
        if (!layer.hasAnimations()) {
            p = &layer.model();
            return;
        }
        auto& cache = layer.renderCache();
        if (!cache.presented || cache.presentedTime != time ||
            cache.presentedRevision != layer.revision()) {
            cache.presented = layer.presentation(time);
            cache.presentedTime = time;
            cache.presentedRevision = layer.revision();
        }
        p = &*cache.presented;
    }
    const LayerProps* p;
};

// With the damage pass below.
QRectF visualRect(const Layer& layer, const LayerProps& p);
QTransform placement(const LayerProps& p, const QTransform& parent);

// `cull`: what is being painted, in the painter's untransformed coordinates;
// a layer of its own drawing only is skipped outside it. Null paints all.
void drawLayer(const Layer& layer, QPainter& painter, double time, const QRectF& cull);

void drawContent(const Layer& layer, const LayerProps& p, QPainter& painter, double time,
                 const QRectF& cull) {
    drawShadow(layer, p, painter);
    if (p.masksToBounds) {
        painter.save();
    }
    if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0)
        painter.fillPath(roundedRect(p.bounds, p.cornerRadius), p.backgroundColor);
    if (layer.kind() == LayerKind::Gradient) drawGradient(p, painter);
    if (!p.contents.isNull())
        drawUpright(painter, contentsRect(p), p.contents, &layer.renderCache().contents, true);
    if (layer.kind() == LayerKind::Shape) drawShape(layer, p, painter);
    if (layer.kind() == LayerKind::Text) drawText(layer, p, painter);
    if (p.masksToBounds)
        painter.setClipPath(roundedRect(p.bounds, p.cornerRadius), Qt::IntersectClip);

    // Sublayers in z order, stable for equal z.
    const auto& subs = layer.sublayers();
    bool sorted = std::all_of(subs.begin(), subs.end(),
                              [](const LayerPtr& l) { return l->zPosition() == 0; });
    if (sorted) {
        for (const auto& sub : subs) drawLayer(*sub, painter, time, cull);
    } else {
        std::vector<const Layer*> order;
        for (const auto& sub : subs) order.push_back(sub.get());
        std::stable_sort(order.begin(), order.end(), [](const Layer* a, const Layer* b) {
            return a->zPosition() < b->zPosition();
        });
        for (const Layer* sub : order) drawLayer(*sub, painter, time, cull);
    }
    if (p.masksToBounds) painter.restore();

    if (p.borderWidth > 0 && p.borderColor.isValid()) {
        double inset = p.borderWidth / 2;
        painter.strokePath(roundedRect(p.bounds.adjusted(inset, inset, -inset, -inset),
                                       std::max(0.0, p.cornerRadius - inset)),
                           QPen(p.borderColor, p.borderWidth));
    }
}

// The rectangle a mask keeps when it is a plain opaque rectangle that is
// neither turned nor scaled, in the masked layer's coordinates.
std::optional<QRectF> clipOfMask(const Layer& mask, double time) {
    if (mask.kind() != LayerKind::Plain || !mask.sublayers().empty() || mask.mask()) return {};
    const LayerProps m = mask.presentation(time);
    if (m.hidden || m.opacity < 1 || !m.contents.isNull() || m.cornerRadius > 0 ||
        m.transform != LayerTransform{} || !m.backgroundColor.isValid() ||
        m.backgroundColor.alpha() < 255)
        return {};
    return QRectF(m.position.x() - m.anchorPoint.x() * m.bounds.width(),
                  m.position.y() - m.anchorPoint.y() * m.bounds.height(), m.bounds.width(),
                  m.bounds.height());
}

void drawLayer(const Layer& layer, QPainter& painter, double time, const QRectF& cull) {
    const Props props(layer, time);
    const LayerProps& p = *props.p;
    if (p.hidden || p.opacity <= 0.001) return;
    const QTransform parent = painter.worldTransform();
    const QTransform m = placement(p, parent);
    if (!cull.isNull() && !layer.mask() && layer.sublayers().empty()) {
        // Antialiased edges reach a pixel further.
        const QRectF drawn = visualRect(layer, p);
        if (drawn.isNull() || !m.mapRect(drawn).adjusted(-2, -2, 2, 2).intersects(cull)) return;
    }
    // Set and put back by hand: saving the painter's state copies all of it.
    const double opacity = painter.opacity();
    painter.setWorldTransform(m);
    painter.setOpacity(opacity * p.opacity);

    if (!layer.mask()) {
        drawContent(layer, p, painter, time, cull);
    } else if (auto clip = clipOfMask(*layer.mask(), time)) {
        // An opaque, unturned rectangle masks exactly like a clip, without
        // drawing the layer and its mask into images on every frame.
        painter.save();
        painter.setClipRect(clip->intersected(p.bounds), Qt::IntersectClip);
        drawContent(layer, p, painter, time, cull);
        painter.restore();
    } else {
        // Draw the layer into an offscreen image of its bounds, keep it where the mask is opaque.
        const double scale = std::max(
            1.0, std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12()));
        QSize px = (p.bounds.size() * scale).toSize().expandedTo(QSize(1, 1));
        auto offscreen = [&](auto&& draw) {
            QImage img(px, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter ip(&img);
            ip.setRenderHints(painter.renderHints());
            ip.translate(0, px.height());
            ip.scale(scale, -scale);
            ip.translate(-p.bounds.x(), -p.bounds.y());
            draw(ip);
            return img;
        };
        QImage content = offscreen([&](QPainter& ip) { drawContent(layer, p, ip, time, {}); });
        QImage mask = offscreen([&](QPainter& ip) { drawLayer(*layer.mask(), ip, time, {}); });
        QPainter cp(&content);
        cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cp.drawImage(0, 0, mask);
        cp.end();
        drawUpright(painter, p.bounds, content);
    }
    painter.setOpacity(opacity);
    painter.setWorldTransform(parent);
}

// ---- damage ----

// What a layer draws itself, without its sublayers, in its own coordinates.
QRectF visualRect(const Layer& layer, const LayerProps& p) {
    QRectF r;
    auto add = [&r](const QRectF& x) { r = r.isNull() ? x : r.united(x); };
    const bool fillsBounds = (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0) ||
                             p.borderWidth > 0 ||
                             (layer.kind() == LayerKind::Gradient && !p.colors.isEmpty()) ||
                             (layer.kind() == LayerKind::Text && !p.string.isEmpty());
    if (fillsBounds) add(p.bounds);
    if (!p.contents.isNull()) add(contentsRect(p));
    if (layer.kind() == LayerKind::Shape && !p.path.isEmpty()) {
        // Round and miter joins reach at most a line width out.
        const double w = p.strokeColor.isValid() ? p.lineWidth : 0;
        add(p.path.boundingRect().adjusted(-w, -w, w, w));
    }
    if (p.shadowOpacity > 0 && p.shadowColor.isValid() && p.shadowColor.alpha() > 0 &&
        !r.isNull()) {
        const double pad = 1.5 * p.shadowRadius + 1;
        add(r.adjusted(-pad, -pad, pad, pad)
                .translated(p.shadowOffset.width(), p.shadowOffset.height()));
    }
    return r;
}

// Moves the anchor point to the origin, applies the transform and moves the
// origin to the position: the products of the three worked out in one, term
// by term as QTransform's products add them for the transform's type, so that
// every layer lands on the same pixels.
QTransform placement(const LayerProps& p, const QTransform& parent) {
    double ax = -(p.bounds.x() + p.anchorPoint.x() * p.bounds.width());
    double ay = -(p.bounds.y() + p.anchorPoint.y() * p.bounds.height());
    double px = p.position.x(), py = p.position.y();
    const QTransform r = p.transform == LayerTransform{} ? QTransform() : p.transform.matrix();
    const QTransform::TransformationType type = r.type();
    // Parts too small for the type QTransform gives a matrix may come through
    // its products or not: such a transform goes through them.
    if ((type == QTransform::TxTranslate || type == QTransform::TxScale) &&
        (r.m12() != 0 || r.m21() != 0 ||
         (type == QTransform::TxTranslate && (r.m11() != 1 || r.m22() != 1)))) {
        QTransform m;
        m.translate(ax, ay);
        QTransform t;
        t.translate(px, py);
        return m * r * t * parent;
    }
    // QTransform takes a translation this small for none and leaves it out.
    if (qFuzzyIsNull(ax) && qFuzzyIsNull(ay)) ax = ay = 0;
    if (qFuzzyIsNull(px) && qFuzzyIsNull(py)) px = py = 0;
    switch (type) {
        case QTransform::TxNone: {
            // A translation QTransform takes for none leaves the parent as it is.
            const double dx = ax + px, dy = ay + py;
            if (qFuzzyIsNull(dx) && qFuzzyIsNull(dy)) return parent;
            return QTransform::fromTranslate(dx, dy) * parent;
        }
        case QTransform::TxTranslate:
            return QTransform(1, 0, 0, 1, ax + r.dx() + px, ay + r.dy() + py) * parent;
        case QTransform::TxScale:
            return QTransform(r.m11(), 0, 0, r.m22(), ax * r.m11() + r.dx() + px,
                              ay * r.m22() + r.dy() + py) *
                   parent;
        default:
            return QTransform(r.m11(), r.m12(), r.m21(), r.m22(),
                              ax * r.m11() + ay * r.m21() + r.dx() + px,
                              ax * r.m12() + ay * r.m22() + r.dy() + py) *
                   parent;
    }
}

QRect deviceRect(const QTransform& m, const QRectF& r) {
    if (r.isNull()) return {};
    // Antialiased edges reach a pixel further.
    return m.mapRect(r).adjusted(-2, -2, 2, 2).toAlignedRect();
}

bool changedSince(const Layer& layer, double time) {
    const auto& d = layer.damage();
    return d.dirty || d.animated || layer.animatesAt(time);
}

// True when something in the subtree changed; forgets that it did.
bool settle(const Layer& layer, double time) {
    auto& d = layer.damage();
    bool changed = changedSince(layer, time) || !d.lost.isEmpty();
    d.dirty = false;
    d.animated = layer.animatesAt(time);
    d.lost = QRegion();
    if (layer.mask() && settle(*layer.mask(), time)) changed = true;
    for (const auto& sub : layer.sublayers()) {
        if (settle(*sub, time)) changed = true;
    }
    return changed;
}

// Returns true when nothing in the subtree will change by itself, so that
// the next pass may skip it.
bool collect(const Layer& layer, const QTransform& parent, bool forced, bool shown, double time,
             QVarLengthArray<QRect, 64>& rects) {
    auto& d = layer.damage();
    if (!forced && d.quiet) return true;
    if (!d.lost.isEmpty()) {
        for (const QRect& r : d.lost) rects.append(r);
        d.lost = QRegion();
    }
    const bool animating = layer.animatesAt(time);
    const bool self = forced || d.dirty || d.animated || animating;
    d.dirty = false;
    d.animated = animating;
    if (!self && layer.sublayers().empty() && !layer.mask()) {
        d.quiet = !animating;
        return d.quiet;
    }
    const Props props(layer, time);
    const LayerProps& p = *props.p;
    const QTransform m = placement(p, parent);
    shown = shown && !p.hidden && p.opacity > 0.001;
    if (layer.mask()) {
        // Everything below is drawn inside the bounds. The mask is no
        // sublayer: its changes reach no layer above, so this one is never
        // skipped.
        bool inside = self;
        if (settle(*layer.mask(), time)) inside = true;
        for (const auto& sub : layer.sublayers()) {
            if (settle(*sub, time)) inside = true;
        }
        if (inside) {
            const QRect now = shown ? deviceRect(m, p.bounds) : QRect();
            rects.push_back(d.drawn);
            rects.push_back(now);
            d.drawn = now;
        }
        d.quiet = false;
        return false;
    }
    if (self) {
        const QRect now = shown ? deviceRect(m, visualRect(layer, p)) : QRect();
        rects.push_back(d.drawn);
        rects.push_back(now);
        d.drawn = now;
    }
    bool quiet = !animating;
    for (const auto& sub : layer.sublayers()) {
        if (!collect(*sub, m, self, shown, time, rects)) quiet = false;
    }
    d.quiet = quiet;
    return quiet;
}

// The union of the rects, built in one go as the region's bands, top to
// bottom: adding them one by one makes a new region, and grows its array,
// on every addition.
QRegion unite(QVarLengthArray<QRect, 64>& rects) {
    rects.erase(
        std::remove_if(rects.begin(), rects.end(), [](const QRect& r) { return r.isEmpty(); }),
        rects.end());
    if (rects.size() <= 1) return rects.empty() ? QRegion() : QRegion(rects.front());
    // A layer that changed where it stands, as one that fades does.
    if (rects.size() == 2 && (rects[0].contains(rects[1]) || rects[1].contains(rects[0])))
        return QRegion(rects[0].contains(rects[1]) ? rects[0] : rects[1]);
    // Taken from left to right, the rects covering a band give its spans in order.
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    // Between two neighbouring edges every row is covered by the same rects.
    QVarLengthArray<int, 128> edges;
    for (const QRect& r : rects) {
        edges.push_back(r.top());
        edges.push_back(r.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    QVarLengthArray<QRect, 64> bands;
    qsizetype above = 0, aboveCount = 0;  // the band just above, in `bands`
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i], bottom = edges[i + 1] - 1;
        const qsizetype start = bands.size();
        for (const QRect& r : rects) {
            if (r.top() > top || r.bottom() < bottom) continue;
            // Overlapping and touching spans make one.
            if (bands.size() > start && r.left() <= bands.back().right() + 1)
                bands.back().setRight(std::max(bands.back().right(), r.right()));
            else
                bands.append(QRect(QPoint(r.left(), top), QPoint(r.right(), bottom)));
        }
        const qsizetype count = bands.size() - start;
        const auto sameSpans = [&] {
            for (qsizetype k = 0; k < count; ++k) {
                const QRect &a = bands[above + k], &b = bands[start + k];
                if (a.left() != b.left() || a.right() != b.right()) return false;
            }
            return true;
        };
        if (count > 0 && count == aboveCount && sameSpans()) {
            // The band just above grows down instead.
            for (qsizetype k = above; k < start; ++k) bands[k].setBottom(bottom);
            bands.erase(bands.begin() + start, bands.end());
            continue;
        }
        above = start;
        aboveCount = count;
    }
    QRegion region;
    region.setRects(bands.constData(), int(bands.size()));
    return region;
}

}  // namespace

namespace LayerRenderer {

void render(const Layer& root, QPainter& painter, double height, double time, const QRectF& area) {
    // Set and put back by hand: saving the painter's state copies all of it.
    const QPainter::RenderHints hints = painter.renderHints();
    const QTransform world = painter.worldTransform();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF cull = area.isNull() ? QRectF() : world.mapRect(area);
    painter.translate(0, height);
    painter.scale(1, -1);
    drawLayer(root, painter, time, cull);
    painter.setWorldTransform(world);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform, false);
    painter.setRenderHints(hints);
}

QImage renderImage(const Layer& root, const QSize& size, double scale, double time) {
    if (time < 0) time = LayerClock::shared().time();
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    render(root, painter, size.height(), time);
    painter.end();
    return image;
}

QRegion damage(const Layer& root, double height, double time) {
    // Moved down by the height, then flipped: what translate() and scale() make.
    const QTransform flip(1, 0, 0, -1, 0, height == 0 ? 0.0 : height);
    QVarLengthArray<QRect, 64> rects;
    collect(root, flip, false, true, time, rects);
    return unite(rects);
}

qint64 preparedFrameBytes() {
    return sharedFrames().totalCost();
}

void releasePreparedFrames() {
    if (sharedFrames().isEmpty()) return;
    sharedFrames().clear();
    // Freed frames would otherwise stay in the heap, counted as ours.
    malloc_trim(0);
}

}  // namespace LayerRenderer
