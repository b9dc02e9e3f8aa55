#pragma once

#include "platform/Layer.h"

#include <QImage>
#include <QPointF>
#include <QString>

class QScreen;

// The send animation: a card flies from a global point into a lip under the
// notch, followed by a toast.
class Portal {
public:
    static void send(const LayerPtr& layer, QPointF from, QScreen* on, const QString& toast);
    static void send(const QImage& image, QPointF from, QScreen* on, const QString& toast);
};
