#pragma once

#include <QImage>
#include <QString>

// The small pictures that fly away whenever something is sent.
class HandoffSession {
  public:
    enum class Origin { edge, shake };

    // A rounded card of `size` points with a symbol, drawn at twice the size.
    static QImage card(const QString& symbol, double size);
    // A photo in a polaroid frame of `size` points.
    static QImage polaroid(const QImage& photo, double size);
};
