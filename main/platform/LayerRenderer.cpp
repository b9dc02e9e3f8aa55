#include "platform/LayerRenderer.h"

#include "platform/ImageEffects.h"
#include "platform/LayerClock.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath p;
    if (radius > 0) p.addRoundedRect(r, radius, radius);
    else p.addRect(r);
    return p;
}

// Where the contents image goes inside the bounds for a gravity (y up).
QRectF contentsRect(const LayerProps& p) {
    const QRectF& b = p.bounds;
    QSizeF img = QSizeF(p.contents.size()) / std::max(p.contentsScale, 1e-6);
    switch (p.contentsGravity) {
        case ContentsGravity::Resize: return b;
        case ContentsGravity::ResizeAspect:
        case ContentsGravity::ResizeAspectFill: {
            double sx = b.width() / std::max(img.width(), 1e-6);
            double sy = b.height() / std::max(img.height(), 1e-6);
            double s = p.contentsGravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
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

// Draws an image upright into a rect given in y-up coordinates.
void drawUpright(QPainter& painter, const QRectF& r, const QImage& image) {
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
    if (!p.path.isEmpty()) area = area.united(p.path.boundingRect().adjusted(-p.lineWidth, -p.lineWidth, p.lineWidth, p.lineWidth));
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
        if (p.strokeColor.isValid() && p.lineWidth > 0) sp.strokePath(p.path, QPen(Qt::black, p.lineWidth));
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
    QSize size = (p.bounds.size() * deviceScale).toSize();
    qint64 key = p.contents.cacheKey() ^ qHash(p.path.boundingRect().width()) ^ p.fillColor.rgba();
    QPointF origin = p.bounds.topLeft();
    if (cache.shadow.isNull() || cache.contentsKey != key || cache.size != size ||
        cache.radius != p.shadowRadius) {
        QImage shape = silhouette(p, deviceScale, origin);
        // The shadow radius spreads like a blur of about half its size.
        cache.shadow = ImageEffects::shadow(shape, Qt::black, p.shadowRadius * deviceScale / 2);
        cache.contentsKey = key;
        cache.size = size;
        cache.radius = p.shadowRadius;
    }
    QImage tinted = cache.shadow;
    double pad = std::ceil(p.shadowRadius * deviceScale / 2 * 3) / deviceScale;
    QRectF base = p.bounds;
    if (!p.path.isEmpty()) base = base.united(p.path.boundingRect().adjusted(-p.lineWidth, -p.lineWidth, p.lineWidth, p.lineWidth));
    QRectF target = base.adjusted(-pad, -pad, pad, pad).translated(p.shadowOffset.width(), p.shadowOffset.height());
    painter.save();
    // A blur has no edges to smooth: plain sampling looks the same and keeps
    // a turned shadow off QPainter's thread pool.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(painter.opacity() * p.shadowOpacity * p.shadowColor.alphaF());
    if (p.shadowColor.rgb() != QColor(Qt::black).rgb()) {
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), QColor(p.shadowColor.rgb()));
    }
    drawUpright(painter, target, tinted);
    painter.restore();
}

void drawText(const LayerProps& p, QPainter& painter) {
    if (p.string.isEmpty()) return;
    QFont font = p.font;
    font.setPixelSize(std::max(1, int(std::lround(p.fontSize))));
    painter.save();
    painter.translate(p.bounds.x(), p.bounds.y() + p.bounds.height());
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(p.foregroundColor);
    QTextOption option(p.alignmentMode | Qt::AlignTop);
    option.setWrapMode(p.wrapped ? QTextOption::WordWrap : QTextOption::NoWrap);
    painter.drawText(QRectF(0, 0, p.bounds.width(), p.bounds.height()), p.string, option);
    painter.restore();
}

void drawGradient(const LayerProps& p, QPainter& painter) {
    if (p.colors.isEmpty()) return;
    const QRectF& b = p.bounds;
    auto at = [&](QPointF u) { return QPointF(b.x() + u.x() * b.width(), b.y() + u.y() * b.height()); };
    QLinearGradient g(at(p.startPoint), at(p.endPoint));
    for (int i = 0; i < p.colors.size(); ++i) {
        double loc = p.locations.size() == p.colors.size()
                         ? p.locations[i]
                         : (p.colors.size() == 1 ? 0.0 : double(i) / (p.colors.size() - 1));
        g.setColorAt(std::clamp(loc, 0.0, 1.0), p.colors[i]);
    }
    painter.fillPath(roundedRect(b, p.cornerRadius), g);
}

void drawShape(const LayerProps& p, QPainter& painter) {
    if (p.path.isEmpty()) return;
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

void drawLayer(const Layer& layer, QPainter& painter, double time);

void drawContent(const Layer& layer, const LayerProps& p, QPainter& painter, double time) {
    drawShadow(layer, p, painter);
    if (p.masksToBounds) {
        painter.save();
    }
    if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0)
        painter.fillPath(roundedRect(p.bounds, p.cornerRadius), p.backgroundColor);
    if (layer.kind() == LayerKind::Gradient) drawGradient(p, painter);
    if (!p.contents.isNull()) drawUpright(painter, contentsRect(p), p.contents);
    if (layer.kind() == LayerKind::Shape) drawShape(p, painter);
    if (layer.kind() == LayerKind::Text) drawText(p, painter);
    if (p.masksToBounds) painter.setClipPath(roundedRect(p.bounds, p.cornerRadius), Qt::IntersectClip);

    // Sublayers in z order, stable for equal z.
    const auto& subs = layer.sublayers();
    bool sorted = std::all_of(subs.begin(), subs.end(), [](const LayerPtr& l) { return l->zPosition() == 0; });
    if (sorted) {
        for (const auto& sub : subs) drawLayer(*sub, painter, time);
    } else {
        std::vector<const Layer*> order;
        for (const auto& sub : subs) order.push_back(sub.get());
        std::stable_sort(order.begin(), order.end(),
                         [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); });
        for (const Layer* sub : order) drawLayer(*sub, painter, time);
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

void drawLayer(const Layer& layer, QPainter& painter, double time) {
    LayerProps p = layer.presentation(time);
    if (p.hidden || p.opacity <= 0.001) return;
    painter.save();
    painter.translate(p.position);
    if (p.transform != LayerTransform{}) painter.setTransform(p.transform.matrix() * painter.transform());
    painter.translate(-(p.bounds.x() + p.anchorPoint.x() * p.bounds.width()),
                      -(p.bounds.y() + p.anchorPoint.y() * p.bounds.height()));
    painter.setOpacity(painter.opacity() * p.opacity);

    if (!layer.mask()) {
        drawContent(layer, p, painter, time);
    } else if (auto clip = clipOfMask(*layer.mask(), time)) {
        // An opaque, unturned rectangle masks exactly like a clip, without
        // drawing the layer and its mask into images on every frame.
        painter.save();
        painter.setClipRect(clip->intersected(p.bounds), Qt::IntersectClip);
        drawContent(layer, p, painter, time);
        painter.restore();
    } else {
        // Draw the layer into an offscreen image of its bounds, keep it where the mask is opaque.
        const double scale = std::max(1.0, std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12()));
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
        QImage content = offscreen([&](QPainter& ip) { drawContent(layer, p, ip, time); });
        QImage mask = offscreen([&](QPainter& ip) { drawLayer(*layer.mask(), ip, time); });
        QPainter cp(&content);
        cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cp.drawImage(0, 0, mask);
        cp.end();
        drawUpright(painter, p.bounds, content);
    }
    painter.restore();
}

}  // namespace

namespace LayerRenderer {

void render(const Layer& root, QPainter& painter, double height, double time) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(0, height);
    painter.scale(1, -1);
    drawLayer(root, painter, time);
    painter.restore();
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

}  // namespace LayerRenderer
