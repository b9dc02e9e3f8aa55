#pragma once

#include "platform/Services.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>

class QPainter;

// The program's own icons, asked for by a system-symbol name, an icon name
// or (for goals) an emoji. Each icon is an SVG of our icon set whose
// `currentColor` becomes the colour it is drawn in, so it stays crisp at
// every size. Names that are neither fall back to the symbol set: an SVG of
// the same family named after the system symbol.
namespace AppIcons {

// System-symbol name to icon name (33 entries).
const QMap<QString, QString>& symbols();
// Goal emoji to icon name (9 entries); the beach and aeroplane keys carry
// the emoji variation selector.
const QMap<QString, QString>& goals();

// The colour icons take unless told otherwise: the light accent.
QColor defaultColor();

// The icon name `name` stands for: the mapped name for a system symbol in
// the table, else the name itself.
QString iconName(const QString& name);
// Whether an icon resource exists for the name.
bool hasIcon(const QString& name);
// Whether the symbol set has a drawing for a system-symbol name.
bool hasSymbol(const QString& systemName);

// The icon for `name` (through `symbols`) as a square image of `pixels`,
// from the cache; a null image when there is no such icon (nothing is
// cached then, so a later call looks again).
QImage image(const QString& name, int pixels = 96, const QColor& color = defaultColor());
// The same for the symbol set.
QImage symbol(const QString& systemName, int pixels, const QColor& color);

// Draws what AppIcon shows in `square`: the icon fitted with its aspect
// kept, else the system symbol at 0.8 of the square in `symbolColor`.
// False when neither exists.
bool paint(QPainter& painter, const QRectF& square, const QString& name, const QColor& iconColor,
           const QColor& symbolColor);

// Tests: how many SVG files have been read.
int loadCount();

// The texts read and the pictures drawn: a service of the program.
Services::Maker cache();

}  // namespace AppIcons
