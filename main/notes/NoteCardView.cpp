#include "notes/NoteCardView.h"

#include "notes/Handwriting.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"
#include "stage/Anim.h"
#include "stage/Hearts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kWidth = 360, kHeight = 246;
// How fast a line of text is uncovered, and the least time a line takes.
constexpr double kWritePointsPerSecond = 260;
constexpr double kShortestLine = 0.25;
constexpr double kLinePause = 0.08;
// The longest pause between two strokes that the reveal keeps.
constexpr double kLongestPause = 0.35;
constexpr double kShortestStroke = 0.05;
constexpr double kLargestInkScale = 1.6;
constexpr double kInkWidth = 3.6;
// The body box of a letter; ink is centred in it.
const QRectF kLetterBody(18, 16, 324, 188);

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor white(double w, double a = 1) {
    return rgb(w, w, w, a);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

void setPaper(Layer& root, const QColor& color, double radius) {
    root.setBackgroundColor(color);
    root.setCornerRadius(radius);
}

// A rectangle with only its two top corners rounded (y up).
QPainterPath topRounded(const QRectF& r, double radius) {
    const double k = radius * 0.5523;  // a quarter circle as one cubic
    const double top = r.y() + r.height();
    QPainterPath p;
    p.moveTo(r.x(), r.y());
    p.lineTo(r.x() + r.width(), r.y());
    p.lineTo(r.x() + r.width(), top - radius);
    p.cubicTo(r.x() + r.width(), top - radius + k, r.x() + r.width() - radius + k, top,
              r.x() + r.width() - radius, top);
    p.lineTo(r.x() + radius, top);
    p.cubicTo(r.x() + radius - k, top, r.x(), top - radius + k, r.x(), top - radius);
    p.closeSubpath();
    return p;
}

LayerPtr tape(QPointF centre, QSizeF size, double turn, const QColor& color) {
    LayerPtr t = plain();
    t->setBounds(QRectF(QPointF(0, 0), size));
    t->setPosition(centre);
    t->setTransform(LayerTransform::rotationZ(turn));
    t->setBackgroundColor(color);
    return t;
}

// One laid-out line of body text, in the box's own space (y up).
struct TextLine {
    QString text;
    double x, baseline, width, ascent, descent;
};

struct TextFit {
    double size = NoteCardView::kSmallestText;
    QList<TextLine> lines;  // only those that fit in the box
    bool complete = false;  // every line fits
    double height = 0;      // of the lines laid out
};

// Lays the text out at one size in a box of the given size; lines that
// would reach below the box are left out. Lines are as high as the font's,
// or `lineHeight` when given.
TextFit layoutAt(const QString& text, QSizeF box, double size,
                 std::optional<double> lineHeight = std::nullopt) {
    TextFit fit;
    fit.size = size;
    fit.complete = true;
    QString flowing = text;
    flowing.replace("\r\n", "\n").replace('\r', '\n').replace('\n', QChar::LineSeparator);
    QTextLayout layout(flowing, Handwriting::font(size));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += lineHeight.value_or(line.height());
        if (y > box.height() + 0.01) {
            fit.complete = false;
            break;
        }
        QString lineText = flowing.mid(line.textStart(), line.textLength());
        while (!lineText.isEmpty() &&
               (lineText.front() == QChar::LineSeparator || lineText.front() == '\n'))
            lineText.remove(0, 1);
        while (!lineText.isEmpty() &&
               (lineText.back() == QChar::LineSeparator || lineText.back() == '\n'))
            lineText.chop(1);
        fit.lines.append({lineText, line.x(), box.height() - (line.y() + line.ascent()),
                          line.naturalTextWidth(), line.ascent(), line.descent()});
        fit.height = y;
    }
    layout.endLayout();
    return fit;
}

// The largest size from 34 down to 18 pt, in 2-pt steps, at which the whole
// text fits; past that, the 18-pt layout cut at the bottom.
TextFit fitText(const QString& text, QSizeF box) {
    TextFit fit;
    for (double size = NoteCardView::kLargestText; size >= NoteCardView::kSmallestText; size -= 2) {
        fit = layoutAt(text, box, size);
        if (fit.complete) break;
    }
    return fit;
}

// A stroke as far as its points and times agree: received strokes may carry
// fewer times than points or the other way round, and only the paired part
// is trusted. A stroke without any times keeps all its points, untimed.
struct InkPart {
    QList<QPointF> points;
    double t0 = 0, t1 = 0;
};

InkPart consistent(const Stroke& stroke) {
    InkPart part;
    if (stroke.times.isEmpty()) {
        part.points = stroke.points;
        return part;
    }
    const qsizetype n = std::min(stroke.points.size(), stroke.times.size());
    part.points = stroke.points.first(n);
    if (n > 0) {
        part.t0 = stroke.times[0];
        part.t1 = stroke.times[n - 1];
    }
    return part;
}

// The stroke's path through the midpoints of neighbouring points, so the
// ink stays smooth; one point becomes a dot.
QPainterPath inkPath(const QList<QPointF>& points) {
    QPainterPath p;
    p.moveTo(points.first());
    if (points.size() == 1) {
        p.lineTo(points.first() + QPointF(0.5, 0));
        return p;
    }
    for (qsizetype j = 0; j + 1 < points.size(); ++j) {
        p.quadTo(points[j], (points[j] + points[j + 1]) / 2);
    }
    p.lineTo(points.last());
    return p;
}

// The leaf's header: the big title on the left and the subtitle on the
// right of the band. Titles and dates that fit side by side keep the usual
// frames; longer ones get a smaller title, and past that (a German greeting
// beside its date) the subtitle sits under the title, so that neither is ever
// drawn over the other nor cut at its frame.
struct LeafHeader {
    QRectF title{20, 189, 223.2, 44};
    double titleSize = 32;
    QRectF subtitle{180, 198, 160, 22};
    double subtitleSize = 14;
    QString subtitleText;
};

double textWidth(const QString& text, double size, int weight) {
    QFont font;
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(int(size));
    return QFontMetricsF(font).horizontalAdvance(text);
}

LeafHeader leafHeader(const QString& big, const QString& subtitle) {
    // The band's text runs from x 20 to 340, with a gap between the two and
    // a little slack for hinting at other scales.
    constexpr double kLeft = 20, kRight = 340, kGap = 12, kSlack = 2;
    constexpr double kTitleCentre = 211, kSubtitleCentre = 209;
    constexpr double kSmallestTitle = 26;
    LeafHeader h;
    h.subtitleText = subtitle;
    double tw = textWidth(big, h.titleSize, QFont::Black);
    double sw = subtitle.isEmpty() ? 0 : textWidth(subtitle, h.subtitleSize, QFont::Bold);
    if (tw + kSlack <= h.title.width() && sw + kSlack <= h.subtitle.width() &&
        kLeft + tw + kSlack + kGap <= kRight - sw - kSlack)
        return h;

    const auto fits = [&] { return tw + sw + 2 * kSlack + kGap <= kRight - kLeft; };
    while (!fits() && h.titleSize > kSmallestTitle) {
        tw = textWidth(big, --h.titleSize, QFont::Black);
    }
    const double titleHeight = h.titleSize * 44 / 32, subtitleHeight = h.subtitleSize * 22 / 14;
    if (fits()) {
        h.title = QRectF(kLeft, kTitleCentre - titleHeight / 2, tw + kSlack, titleHeight);
        h.subtitle = QRectF(kRight - sw - kSlack, kSubtitleCentre - subtitleHeight / 2, sw + kSlack,
                            subtitleHeight);
        return h;
    }

    // Stacked: the title at the top of the band, the subtitle below it, both
    // as wide as the band allows; a subtitle longer than that is elided.
    const double width = kRight - kLeft;
    h.titleSize = 30;
    while (h.titleSize > 16 && textWidth(big, h.titleSize, QFont::Black) + kSlack > width) {
        --h.titleSize;
    }
    h.subtitleSize = 13;
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(int(h.subtitleSize));
    h.subtitleText = QFontMetricsF(font).elidedText(subtitle, Qt::ElideRight, width - kSlack);
    const double top = 237, titleBox = h.titleSize * 44 / 32;
    h.title = QRectF(kLeft, top - titleBox, width, titleBox);
    h.subtitle = QRectF(kLeft, 178, width, top - titleBox - 178);
    return h;
}

}  // namespace

QColor NoteCardView::ink() {
    return rgb(0.17, 0.19, 0.32);
}

QColor NoteCardView::paper() {
    return rgb(1, 0.985, 0.945);
}

NoteCardView::NoteCardView(const Reminder& reminder, double scaleFactor) : layer_(plain()) {
    layer_->setBounds(QRectF(0, 0, kWidth, kHeight));
    layer_->setPosition(QPointF(kWidth / 2, kHeight / 2));
    setPaper(*layer_, paper(), 6);
    layer_->setShadow(Qt::black, 0.28, 10, QSizeF(0, -4));

    const QStringList parts = reminder.text.split('\n');
    switch (reminder.kind) {
        case Reminder::Kind::mine:
        case Reminder::Kind::partner:
            buildLetter(reminder, scaleFactor);
            break;
        case Reminder::Kind::list:
            buildList(reminder, scaleFactor);
            break;
        case Reminder::Kind::morning:
            buildLeaf(rgb(0.97, 0.62, 0.2), T("Günaydın ☀️"), parts.value(0),
                      parts.mid(1).join('\n'), scaleFactor);
            break;
        case Reminder::Kind::calendar: {
            const bool several = parts.size() >= 2;
            buildLeaf(rgb(0.9, 0.28, 0.3),
                      TimeLabel::clock(reminder.expires.value_or(reminder.due)),
                      several ? parts[0] : QString(),
                      several ? parts.mid(1).join(' ') : reminder.text, scaleFactor);
            break;
        }
    }
}

LayerPtr NoteCardView::label(const QRectF& frame, const QString& text, double size, int weight,
                             const QColor& color, double scaleFactor, Qt::Alignment alignment) {
    LayerPtr l = plain(LayerKind::Text);
    l->setFrame(frame);
    QFont font;
    font.setWeight(QFont::Weight(weight));
    l->setFont(font);
    l->setFontSize(size);
    l->setForegroundColor(color);
    l->setAlignmentMode(alignment);
    l->setContentsScale(scaleFactor);
    l->setString(text);  // plain text: notes come from the partner
    layer_->addSublayer(l);
    return l;
}

void NoteCardView::buildLetter(const Reminder& reminder, double scaleFactor) {
    LayerPtr rules = plain(LayerKind::Shape);
    QPainterPath lines;
    for (int i = 0; i < 6; ++i) {
        lines.moveTo(14, 26 + 32 * i);
        lines.lineTo(346, 26 + 32 * i);
    }
    rules->setPath(lines);
    rules->setFillColor(Qt::transparent);
    rules->setStrokeColor(rgb(0.45, 0.6, 0.85, 0.18));
    rules->setLineWidth(1);
    layer_->addSublayer(rules);

    LayerPtr strip = tape(QPointF(180, 244), QSizeF(78, 22), -0.06, rgb(0.96, 0.89, 0.7, 0.85));
    strip->setShadow(Qt::black, 0.12, 1, QSizeF(0, 0));
    layer_->addSublayer(strip);

    QString sender = reminder.kind == Reminder::Kind::partner ? T("💌 Ondan") : T("📝 Kendime");
    if (reminder.repeatEvery || reminder.repeatDaily.value_or(false)) sender += "  🔁";
    label(QRectF(16, 210, 180, 16), sender, 11, QFont::DemiBold, white(0.45), scaleFactor);
    label(QRectF(180, 210, 164, 16), TimeLabel::clock(reminder.due), 11, QFont::DemiBold,
          white(0.45), scaleFactor, Qt::AlignRight);

    const bool hasInk = reminder.strokes && !reminder.strokes->isEmpty();
    const QString text = reminder.shownText();
    const bool hasText = !text.trimmed().isEmpty();
    const QSizeF canvas = reminder.canvas.value_or(QSizeF());
    if (hasInk && hasText && canvas.width() >= 1 && canvas.height() >= 1) {
        // Words beside a drawing: the writer's sheet scaled into the body,
        // so each stays where it was written. The sheet wrote 30-pt text on
        // 38-pt lines, 6 pt below its top and 2 pt in from its sides.
        const double k =
            std::min(kLetterBody.width() / canvas.width(), kLetterBody.height() / canvas.height());
        const QSizeF placed = canvas * k;
        const QRectF sheet(kLetterBody.center().x() - placed.width() / 2,
                           kLetterBody.y() + kLetterBody.height() - placed.height(), placed.width(),
                           placed.height());
        addText(text, sheet.adjusted(2 * k, 0, -2 * k, -6 * k), scaleFactor, 30 * k, 38 * k);
        addInk(*reminder.strokes, sheet, k);
    } else if (hasInk && hasText) {
        // No sheet size known: the words above, the drawing below.
        const double half = kLetterBody.height() / 2;
        addText(text, QRectF(kLetterBody.x(), kLetterBody.y() + half, kLetterBody.width(), half),
                scaleFactor);
        addInk(*reminder.strokes,
               QRectF(kLetterBody.x(), kLetterBody.y(), kLetterBody.width(), half - 4), 0);
    } else if (hasInk) {
        addInk(*reminder.strokes);
    } else {
        addText(text, kLetterBody, scaleFactor);
    }

    if (reminder.kind != Reminder::Kind::partner) return;
    LayerPtr seal = plain(LayerKind::Shape);
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 15, 15);
    seal->setPath(circle);
    seal->setPosition(QPointF(332, 24));
    seal->setFillColor(rgb(0.78, 0.2, 0.29));
    seal->setShadow(Qt::black, 0.25, 2, QSizeF(0, -1));
    LayerPtr heart = plain(LayerKind::Shape);
    heart->setPath(Hearts::path(15));
    heart->setFillColor(Qt::white);
    seal->addSublayer(heart);
    layer_->addSublayer(seal);
}

void NoteCardView::buildList(const Reminder& reminder, double scaleFactor) {
    setPaper(*layer_, rgb(1, 0.94, 0.62), 3);
    layer_->addSublayer(tape(QPointF(48, 244), QSizeF(70, 20), 0.22, white(1, 0.55)));
    label(QRectF(18, 208, 324, 16), T("🛒 Ortak liste · Ondan"), 11, QFont::DemiBold, white(0.4),
          scaleFactor);
    addText("☐ " + reminder.text, QRectF(20, 18, 320, 184), scaleFactor);
}

void NoteCardView::buildLeaf(const QColor& band, const QString& big, const QString& subtitle,
                             const QString& body, double scaleFactor) {
    setPaper(*layer_, Qt::white, 12);

    LayerPtr strip = plain(LayerKind::Shape);
    strip->setPath(topRounded(QRectF(0, 176, 360, 70), 12));
    strip->setFillColor(band);
    layer_->addSublayer(strip);

    for (int i = 1; i <= 7; ++i) {
        LayerPtr hole = plain(LayerKind::Shape);
        hole->setPath(rounded(QRectF(-3.5, -9, 7, 18), 3.5));
        hole->setFillColor(white(0.25));
        hole->setPosition(QPointF(45 * i, kHeight));
        layer_->addSublayer(hole);
    }

    // No rounded design among the system fonts here: the plain heavy one.
    const LeafHeader header = leafHeader(big, subtitle);
    label(header.title, big, header.titleSize, QFont::Black, Qt::white, scaleFactor);
    label(header.subtitle, header.subtitleText, header.subtitleSize, QFont::Bold, white(1, 0.92),
          scaleFactor, Qt::AlignRight);
    addText(body, QRectF(22, 16, 316, 150), scaleFactor);
}

void NoteCardView::addText(const QString& text, const QRectF& box, double scaleFactor,
                           std::optional<double> size, std::optional<double> lineHeight) {
    TextFit fit = size ? layoutAt(text, box.size(), *size, lineHeight) : fitText(text, box.size());
    LayerPtr parent = layer_;
    QRectF area = box;
    if (!fit.complete) {
        // Too long for the box: every line, in a body that clips and scrolls.
        constexpr double kUnbounded = 1e9;
        const double textSize = fit.size;
        const double height =
            layoutAt(text, QSizeF(box.width(), kUnbounded), textSize, lineHeight).height;
        fit = layoutAt(text, QSizeF(box.width(), height), textSize, lineHeight);
        // The body ends under the last line that fits whole: the tops of the
        // next one would show as specks along its bottom edge.
        double lowest = box.height(), below = 0;
        for (const TextLine& line : fit.lines) {
            const double bottom = line.baseline - line.descent + box.height() - height;
            if (bottom >= -0.01)
                lowest = std::min(lowest, std::max(bottom, 0.0));
            else
                below = std::max(below, bottom + line.ascent + line.descent + 2);
        }
        // Lines overlap by their frames' margin: the next one stays wholly out.
        const QRectF shown =
            box.adjusted(0, std::clamp(std::max(lowest, below), 0.0, box.height()), 0, 0);
        LayerPtr body = plain();
        body->setFrame(shown);
        body->setMasksToBounds(true);
        layer_->addSublayer(body);
        scrolled_ = plain();
        scrolled_->setFrame(QRectF(0, shown.height() - height, box.width(), height));
        body->addSublayer(scrolled_);
        parent = scrolled_;
        area = QRectF(0, 0, box.width(), height);
        scrollBox_ = shown;
        scrolledHeight_ = height;
        scrollRange_ = height - shown.height();
        // Under the middle of the box, clear of a partner letter's seal.
        more_ = label(QRectF(box.center().x() - 10, box.y() - 15, 20, 15), "▾", 13, QFont::Bold,
                      ink(), scaleFactor, Qt::AlignHCenter);
        more_->setOpacity(0.45);
    }
    const QFont font = Handwriting::font(fit.size);
    for (const TextLine& line : fit.lines) {
        if (line.text.isEmpty()) continue;  // an empty line only keeps its place
        const double height = line.ascent + line.descent + 2;
        LayerPtr l = plain(LayerKind::Text);
        const QRectF frame(area.x() + line.x, area.y() + line.baseline - line.descent,
                           line.width + 8, height);
        l->setFrame(frame);
        l->setFont(font);
        l->setFontSize(fit.size);
        l->setForegroundColor(ink());
        l->setContentsScale(scaleFactor);
        l->setString(line.text);
        parent->addSublayer(l);
        // Only the lines in view are written on; those further down show as
        // they scroll in, so a long letter is not minutes of writing.
        if (scrolled_ && frame.y() + (scrollBox_.height() - scrolledHeight_) < -0.01) {
            ++linesBelow_;
            continue;
        }

        LayerPtr mask = plain();
        mask->setBackgroundColor(Qt::black);
        mask->setAnchorPoint(QPointF(0, 0.5));
        mask->setBounds(QRectF(0, 0, line.width + 8, height + 6));
        mask->setPosition(QPointF(0, height / 2));
        l->setMask(mask);
        lines_.append({mask, line.width + 8});
    }
}

void NoteCardView::scrollTo(double offset) {
    if (!scrolled_) return;
    scrollOffset_ = std::clamp(offset, 0.0, scrollRange_);
    scrolled_->setFrame(QRectF(0, scrollBox_.height() - scrolledHeight_ + scrollOffset_,
                               scrollBox_.width(), scrolledHeight_));
    more_->setOpacity(scrollOffset_ < scrollRange_ - 0.5 ? 0.45 : 0);
}

void NoteCardView::addInk(const QList<Stroke>& strokes, std::optional<QRectF> sheet, double scale) {
    QList<InkPart> parts;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    for (const Stroke& stroke : strokes) {
        InkPart part = consistent(stroke);
        for (const QPointF& p : part.points) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        if (!part.points.isEmpty()) parts.append(std::move(part));
    }
    if (parts.isEmpty()) return;  // strokes without points: an empty body

    // Centred in its box, as large as fits up to a limit; or, drawn beside
    // words, exactly where it was on the writer's sheet.
    const QRectF box = sheet.value_or(kLetterBody);
    const double w = std::max(maxX - minX, 1.0), h = std::max(maxY - minY, 1.0);
    const bool asDrawn = sheet && scale > 0;
    const double s =
        asDrawn ? scale : std::min({box.width() / w, box.height() / h, kLargestInkScale});
    const QPointF middle = asDrawn ? QPointF(0, 0) : QPointF(minX + w / 2, minY + h / 2);
    const QPointF target = asDrawn ? box.topLeft() : box.center();

    double end = 0;
    double previousT1 = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const InkPart& part = parts[i];
        QList<QPointF> placed;
        placed.reserve(part.points.size());
        for (const QPointF& p : part.points) placed.append((p - middle) * s + target);

        LayerPtr l = plain(LayerKind::Shape);
        l->setPath(inkPath(placed));
        l->setFillColor(Qt::transparent);
        l->setStrokeColor(ink());
        l->setLineWidth(kInkWidth);
        l->setLineCap(Qt::RoundCap);
        l->setLineJoin(Qt::RoundJoin);
        layer_->addSublayer(l);

        const double duration = std::max(kShortestStroke, part.t1 - part.t0);
        const double delay =
            i == 0 ? 0 : end + std::clamp(part.t0 - previousT1, 0.0, kLongestPause);
        strokes_.append({l, delay, duration});
        end = delay + duration;
        previousT1 = part.t1;
    }
    if (end > kLongestInk) {
        const double k = kLongestInk / end;
        for (InkStroke& stroke : strokes_) {
            stroke.delay *= k;
            stroke.duration *= k;
        }
    }
}

double NoteCardView::writeOn() {
    const double now = LayerClock::shared().time();
    double t = 0;
    for (const Line& line : lines_) {
        const double duration = std::max(line.width / kWritePointsPerSecond, kShortestLine);
        const QRectF full = line.mask->bounds();
        LayerAnimation a;
        a.keyPath = "bounds";
        a.from = QRectF(full.x(), full.y(), 0, full.height());
        a.to = QRectF(full.x(), full.y(), line.width, full.height());
        a.duration = duration;
        a.beginTime = now + t;
        a.fillsBackwards = true;  // the line stays covered until its turn
        a.hasTiming = true;
        a.timingFunctions = {Timing::EaseInEaseOut};
        line.mask->addAnimation(std::move(a), "write");
        t += duration + kLinePause;
    }
    double inkEnd = 0;
    for (const InkStroke& stroke : strokes_) {
        LayerAnimation a;
        a.keyPath = "strokeEnd";
        a.from = 0.0;
        a.to = 1.0;
        a.duration = stroke.duration;
        a.beginTime = now + stroke.delay;
        a.fillsBackwards = true;
        a.hasTiming = true;
        a.timingFunctions = {Timing::Linear};
        stroke.layer->addAnimation(std::move(a), "write");
        inkEnd = std::max(inkEnd, stroke.delay + stroke.duration);
    }
    return std::max(t, inkEnd);
}

QImage NoteCardView::image(const Reminder& reminder, double scale) {
    constexpr double kMargin = 16;
    const QSizeF size(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
    if (!(scale > 0)) return {};
    QImage image(int(size.width() * scale), int(size.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);

    NoteCardView card(reminder, scale);
    LayerPtr root = plain();
    root->setFrame(QRectF(QPointF(0, 0), size));
    card.layer()->setPosition(QPointF(kMargin + kWidth / 2, kMargin + kHeight / 2));
    root->addSublayer(card.layer());
    QPainter painter(&image);
    LayerRenderer::render(*root, painter, size.height(), LayerClock::shared().time());
    painter.end();
    return image;
}
