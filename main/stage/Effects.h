#pragma once

#include "platform/Layer.h"

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

// Small one-shot effects in a layer the caller gives; each removes its own
// layers, so the caller keeps no handle. Points are in that layer (y up).
namespace Effects {

// Two white rings expanding where something knocks; they grow with the
// character size.
void ripple(QPointF at, Layer& in, double scaleFactor);
// One "z" drifting up and fading.
void floatZ(QPointF from, Layer& in, double size, double scaleFactor);
// A pink pill with a short text that rises a little, stays, and fades.
void caption(const QString& text, QPointF at, Layer& in, double scaleFactor);

// The caption's 13-pt semibold font, and a text's measured size in it.
QFont captionFont();
QSizeF measure(const QString& text);

// The caption pill around a text of a measured size.
struct Pill {
    QSizeF size;
    double cornerRadius;
};
Pill pill(QSizeF measured);

}  // namespace Effects
