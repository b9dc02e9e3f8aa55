/*
 * Lays out a long column of rows but makes widgets only for those near the visible part of a
 * scroll area. measure() stores where each row starts in tops_, and place() uses that to drop
 * distant rows, make near ones and position them. Scrolling, moving, resizing and refresh() all
 * lead to place(). Row heights are read again only by refresh() or on a change of width, so
 * whoever changes the rows has to call refresh().
 */
#include "stage/LazyColumn.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

LazyColumn::LazyColumn(Rows rows, int spacing, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), spacing_(spacing) {
    // The height is fixed but depends on the width, so a layout asks heightForWidth() for it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    measure(0);
}

// Lets go of the old area before taking the new one, so its scrolling no longer reaches this
// column. With a null area the whole column counts as visible.
void LazyColumn::follow(QScrollArea* area) {
    if (area_) {
        area_->viewport()->removeEventFilter(this);
        disconnect(area_->verticalScrollBar(), nullptr, this, nullptr);
    }
    area_ = area;
    if (area_) {
        area_->viewport()->installEventFilter(this);
        connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::place);
    }
    place();
}

// For a view of 600 and a pitch of 60 this gives 1800 / 60 + 2 = 32. A pitch of 0 counts as 1 to
// avoid dividing by zero.
int LazyColumn::mostMade(int viewHeight, int pitch) {
    // Rows are kept while they meet the view or a view above or below it.
    return 3 * viewHeight / std::max(pitch, 1) + 2;
}

QWidget* LazyColumn::made(int row) const {
    const auto it = made_.find(row);
    return it == made_.end() ? nullptr : it->second;
}

// Keeps the tops up to `from` and sums on from there. Heights of 30 and 50 with a spacing of 10
// give 0, 40, 100: one entry more than there are rows, the last being the total plus one spacing.
void LazyColumn::measure(int from) {
    const int count = std::max(rows_.count(), 0);
    // tops_ must already hold its first entry, or the bounds of the clamp would be out of order.
    from = std::clamp(from, 0, std::min(int(tops_.size()) - 1, count));
    tops_.resize(size_t(count) + 1);
    for (int row = from; row < count; ++row)
        tops_[row + 1] = tops_[row] + rows_.height(row, width_) + spacing_;
}

int LazyColumn::heightForWidth(int width) const {
    const int count = this->count();
    if (count == 0) return 0;
    // The column's own width is answered from tops_; another width has to ask for the height of
    // each row.
    if (width == width_) return tops_[count] - spacing_;
    int total = 0;
    for (int row = 0; row < count; ++row) total += rows_.height(row, width) + spacing_;
    return total - spacing_;
}

QSize LazyColumn::sizeHint() const {
    return {200, heightForWidth(width_)};
}

// Rows before `from` keep their widgets as long as they exist. From there on a widget survives
// only if rows_.current confirms it; without that function they are all dropped and made anew.
void LazyColumn::refresh(int from) {
    const int before = heightForWidth(width_);
    measure(from);
    for (auto it = made_.begin(); it != made_.end();) {
        const int row = it->first;
        const bool stale =
            row >= count() || (row >= from && (!rows_.current || !rows_.current(row, it->second)));
        // The iterator steps on before drop() erases its entry; a std::map leaves the others
        // valid.
        if (stale)
            drop(it++);
        else
            ++it;
    }
    if (heightForWidth(width_) != before) updateGeometry();
    place();
}

void LazyColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() != width_) {
        const int before = heightForWidth(width_);
        width_ = width();
        measure(0);
        if (heightForWidth(width_) != before) updateGeometry();
    }
    place();
}

// A move within the viewport changes which rows are visible even though the size stays the same.
void LazyColumn::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* event) {
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

// The visible part in the column's own coordinates. When the column isn't inside the viewport the
// result is empty, and place() then drops all its rows.
QRect LazyColumn::shown() const {
    if (!area_) return QRect(0, 0, width(), heightForWidth(width_));
    QWidget* viewport = area_->viewport();
    if (!viewport->isAncestorOf(this)) return {};
    return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

// With tops 0, 40, 100, y = 45 finds the entry 100 and steps back to row 1. A y in the spacing
// belongs to the row above it, and one outside the column goes to the first or last row.
int LazyColumn::rowAt(int y) const {
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, std::max(count() - 1, 0));
}

void LazyColumn::drop(std::map<int, QWidget*>::iterator it) {
    QWidget* row = it->second;
    made_.erase(it);
    // Later: the row may be the one whose click changed the rows.
    row->hide();
    row->deleteLater();
}

void LazyColumn::place() {
    // Making, resizing or showing rows can set off events that lead back here, which would change
    // made_ in the middle of a loop.
    if (placing_) return;
    placing_ = true;
    const QRect view = shown();
    const int total = heightForWidth(width_);
    // The spans to make rows in and to keep them in, and whether a row meets one.
    const int reach = area_ ? view.height() : 0;
    // Rows are made within half a view and kept within a whole one, so small scrolls back and
    // forth don't make and drop the same row. A view of 600 at 1000 makes rows from 700 to 1899
    // and keeps them from 400 to 2199.
    const int makeTop = view.top() - reach / 2, makeBottom = view.bottom() + reach / 2;
    const int keepTop = view.top() - reach, keepBottom = view.bottom() + reach;
    const auto meets = [&](int row, int top, int bottom) {
        return !view.isEmpty() && tops_[row] <= bottom && tops_[row] + rowHeight(row) > top;
    };
    for (auto it = made_.begin(); it != made_.end();) {
        if (meets(it->first, keepTop, keepBottom))
            ++it;
        else
            drop(it++);
    }
    if (count() > 0 && !view.isEmpty() && makeBottom >= 0 && makeTop < total) {
        const int last = rowAt(makeBottom);
        for (int row = rowAt(std::max(makeTop, 0)); row <= last; ++row) {
            if (made_.count(row) || !meets(row, makeTop, makeBottom)) continue;
            // A null widget isn't recorded, so the row stays blank and is asked for again at the
            // next placing.
            if (QWidget* widget = rows_.make(row)) {
                widget->setParent(this);
                made_[row] = widget;
            }
        }
    }
    // Kept rows are placed again too, since their tops or the width may have changed.
    for (const auto& [row, widget] : made_) {
        widget->setGeometry(0, tops_[row], width(), rowHeight(row));
        widget->show();
    }
    placing_ = false;
}
