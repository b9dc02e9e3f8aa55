#pragma once

#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The shown labels of `window` whose words hardly stand out from what is
// painted behind them, as drawn: no pixel in the label differs in lightness
// from its corner (the background) by `least` or more. Catches words in one
// look drawn over the other look's background.
inline QStringList faintLabels(QWidget* window, double least = 0.3) {
    QStringList found;
    const QImage picture = window->grab().toImage();
    const double scale = picture.devicePixelRatio();
    const auto lightness = [](QColor c) { return c.toHsl().lightnessF(); };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty()) continue;
        const QRect box(label->mapTo(window, QPoint(0, 0)), label->size());
        if (!window->rect().contains(box) || label->visibleRegion().isEmpty()) continue;
        const QRect pixels(int(box.x() * scale), int(box.y() * scale), int(box.width() * scale),
                           int(box.height() * scale));
        const double behind = lightness(picture.pixelColor(pixels.topLeft()));
        double most = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                most = std::max(most, std::abs(lightness(picture.pixelColor(x, y)) - behind));
        if (most < least) found << label->text();
    }
    return found;
}
