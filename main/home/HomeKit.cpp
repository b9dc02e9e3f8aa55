/*
 * Measures and paints plain text and small shapes with the caller's QPainter. One private routine
 * breaks text into lines for both measuring and drawing, so a height asked for with the same text,
 * font, width and line limit is the height later painted. The fitting call builds on both. Nothing
 * is kept between calls, and the painter's state is put back after painting.
 */
#include "home/HomeKit.h"

#include "platform/Lang.h"
#include "stage/Fit.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace HomeKit {

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Qt's default would guess the format and render text that looks like markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(PanelKit::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    l->setPalette(pal);
    return l;
}

QString upper(const QString& text) {
    return Lang::locale().toUpper(text);
}

namespace {

// Lines ready to paint, already trimmed and elided; the height they take is their number times
// lineHeight.
struct Lines {
    QList<QString> texts;
    double lineHeight = 0;
};

// Breaks text into at most maxLines lines at width; the last one carries
// the rest, elided.
Lines breakLines(const QString& text, const QFont& font, double width, int maxLines) {
    Lines out;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.lineSpacing();
    // No lines means a height of 0 and nothing painted.
    if (text.isEmpty() || width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the width is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text the line takes, so it is set before the range is read.
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    for (int i = 0; i < ranges.size() && i < maxLines; ++i) {
        // The last line allowed carries the rest of the text, elided.
        const bool rest = i == maxLines - 1;
        QString piece =
            rest ? text.mid(ranges[i].first) : text.mid(ranges[i].first, ranges[i].second);
        piece.replace('\n', ' ');
        // Drops the space a line was wrapped at, so the comparison below sees only a real cut.
        piece = piece.trimmed();
        const QString shown = fm.elidedText(piece, Qt::ElideRight, width);
        if (shown != piece) Fit::noteElided(text);
        out.texts.append(shown);
    }
    return out;
}

}  // namespace

double textHeight(const QString& text, const QFont& font, double width, int maxLines) {
    const Lines lines = breakLines(text, font, width, maxLines);
    return lines.texts.size() * lines.lineHeight;
}

double drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
                const QColor& color, int maxLines, Qt::Alignment align) {
    // Only the top, left and width of the box count; its height does not limit the lines.
    const Lines lines = breakLines(text, font, box.width(), maxLines);
    p.save();
    p.setFont(font);
    p.setPen(color);
    double y = box.top();
    for (const QString& line : lines.texts) {
        p.drawText(QRectF(box.left(), y, box.width(), lines.lineHeight),
                   int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += lines.lineHeight;
    }
    p.restore();
    return lines.texts.size() * lines.lineHeight;
}

void drawFitting(QPainter& p, const QRectF& box, const QString& text, double size,
                 QFont::Weight weight, double smallest, const QColor& color) {
    QFont font = PanelKit::font(size, weight);
    // From 16 down to 13 this tries 16, 15, 14 and 13, and stops at the first that fits.
    for (double s = size - 1; s >= smallest && textWidth(text, font) > box.width(); --s)
        font = PanelKit::font(s, weight);
    const int lines = textWidth(text, font) > box.width() ? 2 : 1;
    const double h = textHeight(text, font, box.width(), lines);
    drawText(p, QRectF(box.left(), box.center().y() - h / 2, box.width(), h), text, font, color,
             lines);
}

double textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The width is measured in the bold 11 font drawBadge() paints with, so the two must change
// together. A number 7 wide gives 17, raised to 18; one 22 wide gives 32.
QRectF badgeRect(const QRectF& row, int count, double rightInset) {
    const double w =
        std::max(18.0, textWidth(QString::number(count), PanelKit::font(11, QFont::Bold)) + 10);
    return QRectF(row.right() - rightInset - w, row.center().y() - 9, w, 18);
}

void drawBadge(QPainter& p, const QRectF& rect, int count, const QColor& text, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p.setFont(PanelKit::font(11, QFont::Bold));
    p.setPen(text);
    p.drawText(rect, Qt::AlignCenter, QString::number(count));
    p.restore();
}

// Stacks four translucent shapes, each with a quarter of the alpha. A blur of 8 gives spreads of
// 8, 6, 4 and 2, so the edges reach out by 4, 3, 2 and 1 and the overlap darkens towards the
// rectangle.
void drawShadow(QPainter& p, const QRectF& rect, double radius, const QColor& shadow, double blur,
                double dy) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const double spread = blur * i / steps;
        QColor c = shadow;
        c.setAlphaF(shadow.alphaF() / steps);
        p.setBrush(c);
        const QRectF r = rect.adjusted(-spread / 2, -spread / 2 + dy, spread / 2, spread / 2 + dy);
        p.drawRoundedRect(r, radius + spread / 2, radius + spread / 2);
    }
    p.restore();
}

}  // namespace HomeKit
