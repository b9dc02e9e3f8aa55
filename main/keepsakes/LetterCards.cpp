#include "keepsakes/LetterCards.h"

#include "notes/NoteCardView.h"
#include "platform/Services.h"

#include <QPainter>

#include <algorithm>

LetterCards& LetterCards::shared() {
    return Services::get<LetterCards>();
}

LetterCards::LetterCards(qsizetype budgetBytes) : cache_(budgetBytes) {}

QSizeF LetterCards::cardSize() {
    constexpr double kMargin = 16;
    return NoteCardView::size() + QSizeF(2 * kMargin, 2 * kMargin);
}

QImage LetterCards::card(const Reminder& letter, int pixelWidth, double ratio) {
    if (pixelWidth <= 0 || !(ratio > 0)) return {};
    const Key key{letter.id,
                  qHashMulti(0, letter.text, int(letter.kind), letter.strokes.has_value(),
                             letter.strokes ? letter.strokes->size() : 0),
                  pixelWidth};
    if (const QImage* found = cache_.object(key)) return *found;
    ++renders_;
    // The card's layers draw true only from one pixel a point up; a smaller
    // card is drawn at two and scaled down once, as it always looked.
    const double scale = std::max(2.0, pixelWidth / cardSize().width());
    QImage image = NoteCardView::image(letter, scale);
    if (image.isNull()) return image;
    if (image.width() != pixelWidth) {
        // Scaled by the painter as the cell used to draw it, so the ink keeps its weight.
        const int height = qRound(pixelWidth * cardSize().height() / cardSize().width());
        QImage shown(pixelWidth, height, QImage::Format_ARGB32_Premultiplied);
        if (shown.isNull()) return shown;
        shown.fill(Qt::transparent);
        image.setDevicePixelRatio(1);
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, pixelWidth, height), image);
        p.end();
        image = shown;
    }
    image.setDevicePixelRatio(ratio);
    const qsizetype cost = image.sizeInBytes();
    // One card larger than the whole budget is drawn but not kept.
    if (cost <= cache_.maxCost()) cache_.insert(key, new QImage(image), cost);
    return image;
}
