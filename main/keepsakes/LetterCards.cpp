#include "keepsakes/LetterCards.h"

#include "notes/NoteCardView.h"
#include "platform/Services.h"

LetterCards& LetterCards::shared() {
    return Services::get<LetterCards>([] { return new LetterCards; });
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
    QImage image = NoteCardView::image(letter, pixelWidth / cardSize().width());
    if (image.isNull()) return image;
    // Shown at the screen's ratio; the card's own scale only set its pixels.
    image.setDevicePixelRatio(ratio);
    const qsizetype cost = image.sizeInBytes();
    // One card larger than the whole budget is drawn but not kept.
    if (cost <= cache_.maxCost()) cache_.insert(key, new QImage(image), cost);
    return image;
}
