/*
 * Arranges items in wrapping lines. arrange() does the work for both uses: heightForWidth() calls
 * it to measure without moving anything, setGeometry() to place the items, so the two agree on
 * where lines break. The layout owns its items until takeAt() hands them out.
 */
#include "devtools/ChipFlow.h"

#include <QWidget>

ChipFlow::ChipFlow(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves its items to the subclass to delete; takeAt(0) returns null once the list is
// empty, which ends the loop.
ChipFlow::~ChipFlow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ChipFlow::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* ChipFlow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize ChipFlow::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

QSize ChipFlow::sizeHint() const {
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        // The hint is for one single line, with a gap before an item once there is width: 30 and
        // 40 with gap 6 give 76.
        width += item->sizeHint().width() + (width ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void ChipFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ChipFlow::arrange(const QRect& rect, bool place) const {
    // Lines first, then each item centred in its line's height.
    QList<QList<QLayoutItem*>> lines{{}};
    int x = rect.x();
    for (QLayoutItem* item : items_) {
        const int w = item->sizeHint().width();
        // The first test keeps an item wider than the line from leaving an empty line above it.
        // right() is x + width - 1, hence the + 1. In a width of 100 with gap 6, items of 60 and
        // 40 wrap: 66 + 40 is past 100.
        if (x > rect.x() && x + w > rect.right() + 1) {
            lines.append(QList<QLayoutItem*>());
            x = rect.x();
        }
        lines.last().append(item);
        x += w + gap_;
    }
    int y = rect.y();
    for (const QList<QLayoutItem*>& line : lines) {
        int height = 0;
        for (const QLayoutItem* item : line) height = std::max(height, item->sizeHint().height());
        int left = rect.x();
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            if (place)
                item->setGeometry(QRect(QPoint(left, y + (height - size.height()) / 2), size));
            left += size.width() + gap_;
        }
        y += height + gap_;
    }
    // The loop adds a gap after the last line too, taken off here: two lines of 20 with gap 6
    // reach 52 and give 46. Without items the single empty line gives 0.
    return y - gap_ - rect.y();
}
