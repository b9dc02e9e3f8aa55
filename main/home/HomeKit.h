#pragma once

#include "stage/Palette.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QLabel;
class QPainter;
class QWidget;

// Drawing helpers every home window view shares (on top of the panel kit): plain
// text laid out in a box, and the small shapes the pages repeat. Colours
// are resolved for light or dark by the caller.
namespace HomeKit {

// A label that shows its text as plain text only.
QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color,
              QWidget* parent = nullptr);
// Text upper-cased by the rules of the application language.
QString upper(const QString& text);

// The height `text` takes at `width` with at most `maxLines` lines.
double textHeight(const QString& text, const QFont& font, double width, int maxLines);
// Draws `text` from the top of `box`, wrapped to at most `maxLines` lines
// (the last one elided); returns the height used.
double drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
                const QColor& color, int maxLines, Qt::Alignment align = Qt::AlignLeft);
// Draws `text` left in `box`, centred across its height: on one line at the
// largest size from `size` down to `smallest` that fits, else on up to two
// lines at `smallest`.
void drawFitting(QPainter& p, const QRectF& box, const QString& text, double size,
                 QFont::Weight weight, double smallest, const QColor& color);
// The width of one line of text.
double textWidth(const QString& text, const QFont& font);

// A count on a capsule, at least 18 x 18, centred in `around`'s right end.
QRectF badgeRect(const QRectF& row, int count, double rightInset);
void drawBadge(QPainter& p, const QRectF& rect, int count, const QColor& text, const QColor& fill);

// A soft drop shadow under a rounded rectangle.
void drawShadow(QPainter& p, const QRectF& rect, double radius, const QColor& shadow, double blur,
                double dy);

}  // namespace HomeKit
