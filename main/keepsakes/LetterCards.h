#pragma once

#include "notes/Reminder.h"

#include <QCache>
#include <QImage>
#include <QUuid>

// The letter cards on screen, rendered at the pixel size their cells ask
// for and kept in one cache of bounded size for every window that shows
// them; a card that falls out is rendered again when next painted.
class LetterCards {
  public:
    // Enough for a few windowfuls of cards as the letters tab asks for them.
    static constexpr qsizetype kDefaultBudget = 32 * 1024 * 1024;

    static LetterCards& shared();
    explicit LetterCards(qsizetype budgetBytes = kDefaultBudget);

    // The card's shadow margin included, as NoteCardView::image draws it.
    static QSizeF cardSize();

    // The letter's card `pixelWidth` device pixels wide at `ratio` device
    // pixels per point; null when no image can be made (tried again on the
    // next call).
    QImage card(const Reminder& letter, int pixelWidth, double ratio);

    // Cards rendered so far, and the bytes and cards now held (tests).
    int renders() const { return renders_; }
    qsizetype bytes() const { return cache_.totalCost(); }
    qsizetype count() const { return cache_.count(); }
    qsizetype budget() const { return cache_.maxCost(); }

  private:
    struct Key {
        QUuid id;
        size_t content;  // a card drawn from other text is another card
        int width;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.id, key.content, key.width);
        }
    };

    QCache<Key, QImage> cache_;
    int renders_ = 0;
};
