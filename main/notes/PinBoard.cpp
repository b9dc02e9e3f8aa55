/*
 * Keeps the pinned notes and draws them as a column of small card windows above a chip. Notes sit
 * in held_, at_ maps an id to its index there, and order_ gives the display order; add and detach
 * change these together. A change to the notes or to expanded_ ends in layout, which closes
 * windows that fell out of sight, makes missing ones and rebuilds the chip. Clicks and the fold
 * timer reach the board through a weak pointer, so they do nothing once it is gone.
 */
#include "notes/PinBoard.h"

#include "notes/CardOpening.h"
#include "notes/CrumpleAway.h"
#include "notes/NoteCardView.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Shelf.h"

#include <QLineF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 15;  // around the card inside its window
constexpr double kSlotStep = 118.08 + 16;
constexpr double kBadgeRadius = 12;
// A click up to 2 pt outside the badge's circle still completes the note.
constexpr double kBadgeHitRadius = 14;

QSizeF cardSize() {
    return NoteCardView::size() * PinBoard::scale;
}

QPointF cardCentre() {
    return QPointF(PinBoard::windowSize().width() / 2, PinBoard::windowSize().height() / 2);
}

// 4 pt in from the card's top-right corner.
QPointF badgeCentre() {
    // The y axis points up here, so the card's top edge lies at kMargin plus its height.
    return QPointF(kMargin + cardSize().width() - 4, kMargin + cardSize().height() - 4);
}

LayerPtr doneBadge(double scaleFactor) {
    LayerPtr badge = plain(LayerKind::Shape);
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), kBadgeRadius, kBadgeRadius);
    badge->setPath(circle);
    badge->setPosition(badgeCentre());
    badge->setFillColor(QColor::fromRgbF(0.3f, 0.72f, 0.47f));
    badge->setStrokeColor(Qt::white);
    badge->setLineWidth(2);
    badge->setContentsScale(scaleFactor);
    badge->setShadow(Qt::black, 0.25, 2, QSizeF(0, -1));

    LayerPtr check = plain(LayerKind::Shape);
    QPainterPath mark;
    mark.moveTo(-5, 0);
    mark.lineTo(-1.5, -4);
    mark.lineTo(5.5, 4.5);
    check->setPath(mark);
    check->setFillColor(Qt::transparent);
    check->setStrokeColor(Qt::white);
    check->setLineWidth(2.4);
    check->setLineCap(Qt::RoundCap);
    check->setLineJoin(Qt::RoundJoin);
    badge->addSublayer(check);
    return badge;
}

}  // namespace

PinBoard& PinBoard::shared() {
    return Services::get<PinBoard>();
}

QSizeF PinBoard::windowSize() {
    return cardSize() + QSizeF(2 * kMargin, 2 * kMargin);
}

double PinBoard::tilt(const QUuid& id) {
    // Any hash that holds for one run serves; the sign of the remainder is
    // kept, so |h mod 7| runs over 0 ... 6.
    const qint64 h = qint64(qHash(id));
    // A hash of 12 leaves 5, so the tilt is (5 - 3) * 0.012 = 0.024; -12 leaves -5 and tilts the
    // same. Taking abs after the remainder also avoids negating the smallest qint64, which would
    // overflow.
    return (std::abs(h % 7) - 3) * 0.012;
}

// Slot 0 starts 32 pt above the shelf's bottom, 2 pt clear of the 30 pt chip. The window begins 12
// pt left of the pins, but its 15 pt margin puts the card itself 3 pt to their right.
QRectF PinBoard::slotFrame(int i) const {
    return QRectF(QPointF(Shelf::pinsX() - 12, Shelf::bottom() + 32 + i * kSlotStep), windowSize());
}

// Room of 600 pt gives 600 / 134.08 = 4.47, so 4 slots. The floor of one keeps a card visible on a
// screen too short for any.
int PinBoard::slotCount() const {
    const QRectF visible = Geo::primary().visibleFrame;
    const double room = visible.y() + visible.height() - Shelf::bottom() - 50;
    return std::max(1, int(std::floor(room / kSlotStep)));
}

// Worked out from the shelf and not from chip_, so it also answers while the board is empty and
// has no chip.
QRectF PinBoard::nextSlot() const {
    const QSizeF size = windowSize();
    return QRectF(Shelf::pinsX() + chipSize().width() / 2 - size.width() / 2,
                  Shelf::bottom() + chipSize().height() / 2 - size.height() / 2, size.width(),
                  size.height());
}

StageWindow* PinBoard::window(const QUuid& id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->get();
}

QString PinBoard::chipText() const {
    return expanded_ ? T("Gizle ▾") : TN("📌 %@ not bekliyor", count(), count());
}

// Records the note without drawing it, so that a caller can add several before one layout. An id
// already pinned keeps its earlier copy.
bool PinBoard::add(Reminder reminder) {
    if (at_.contains(reminder.id)) return false;
    const QUuid id = reminder.id;
    at_.insert(id, held_.size());
    held_.append(std::move(reminder));
    order_.prepend(id);
    return true;
}

void PinBoard::pin(const Reminder& reminder) {
    if (!add(reminder)) return;
    layout();
    // Must follow layout, which replaces pill_: a pulse on the earlier pill would vanish with it.
    pulse();
    NotificationHub::shared().postDataChanged();
}

void PinBoard::pinAll(QList<Reminder> reminders) {
    at_.reserve(at_.size() + reminders.size());
    bool added = false;
    // held_ is empty exactly when nothing is pinned, because compact clears it with the last note;
    // replacing it here loses none.
    if (held_.isEmpty()) {
        // The list itself becomes the board's; a note given twice leaves a slot.
        held_ = std::move(reminders);
        for (qsizetype i = 0; i < held_.size(); ++i) {
            // Read through as_const: the plain operator[] would detach a list still shared with
            // the caller and copy all its notes.
            const QUuid& id = std::as_const(held_)[i].id;
            if (at_.contains(id)) continue;
            at_.insert(id, i);
            // Notes given as A, B, C end up ordered C, B, A, as if pinned one after another.
            order_.prepend(id);
            added = true;
        }
    } else {
        // add stands left of the || so that it runs for each note even when added is already true.
        for (Reminder& r : reminders) added = add(std::move(r)) || added;
    }
    if (!added) return;
    layout();
    pulse();
    NotificationHub::shared().postDataChanged();
}

void PinBoard::pulse() {
    if (!pill_) return;
    keyframes(*pill_, "transform",
              {LayerTransform::scale(1), LayerTransform::scale(1.18), LayerTransform::scale(0.95),
               LayerTransform::scale(1)},
              0.45, 0, "pulse");
}

// Builds the card's window but does not show it. The slot 0 frame matters here for its size;
// layout then moves the window to its own slot.
std::shared_ptr<StageWindow> PinBoard::makeWindow(const Reminder& reminder) {
    const QUuid id = reminder.id;
    const double scaleFactor = Geo::primary().backingScale;

    auto window = StageWindow::make(slotFrame(0), WindowLevel::floating, true);
    NoteCardView card(reminder, scaleFactor);
    card.layer()->setPosition(cardCentre());
    card.layer()->setTransform({scale, scale, tilt(id), 0, 0});
    window->root()->addSublayer(card.layer());
    window->root()->addSublayer(doneBadge(scaleFactor));

    StageView& view = window->stageView();
    const QRectF cardRect(QPointF(kMargin, kMargin), cardSize());
    auto onBadge = [](QPointF p) { return QLineF(p, badgeCentre()).length() < kBadgeHitRadius; };
    // The badge's circle reaches 14 - 4 = 10 pt past the card's top and right edges, so the card's
    // rectangle alone would miss part of it. The rectangle is upright and leaves out the tilt.
    view.setHitArea([cardRect, onBadge](QPointF p) { return cardRect.contains(p) || onBadge(p); });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    std::weak_ptr<PinBoard*> weak = self_;
    view.onClick = [weak, id, onBadge](QPointF p) {
        auto board = weak.lock();
        if (!board) return;
        if (onBadge(p))
            (*board)->complete(id);
        else
            (*board)->replay(id);
    };
    return window;
}

void PinBoard::remove(const QUuid& id) {
    if (!at_.contains(id)) return;
    // Copied before detach drops the board's own reference, so that the window can still be
    // dismissed. It is null for a card that is out of sight.
    auto window = windows_.value(id);
    detach(id);
    if (window) window->dismiss();
}

void PinBoard::complete(const QUuid& id) {
    if (!at_.contains(id)) return;
    // A copy, because held returns a reference into held_, whose slots detach may move or clear.
    const Reminder reminder = held(id);
    auto window = windows_.value(id);
    // A folded card crumples where the folded cards are: at the chip.
    const QRectF frame = window ? window->frame() : nextSlot();
    detach(id);
    if (window) window->dismiss();
    CrumpleAway::run(reminder, frame, scale, Geo::primary());
    // Told last, when the note is already off the board, so a handler that asks for count or calls
    // remove finds it gone.
    if (onComplete) onComplete(id);
}

// Takes the card down and opens the note from where it stood. onComplete is not called: the note
// leaves the board without being finished.
void PinBoard::replay(const QUuid& id) {
    if (!at_.contains(id)) return;
    const Reminder reminder = held(id);
    auto window = windows_.value(id);
    const QPointF centre = (window ? window->frame() : nextSlot()).center();
    detach(id);
    if (window) window->dismiss();
    CardOpening::present(reminder, centre, false);
}

void PinBoard::showAll() {
    if (order_.isEmpty()) return;
    expanded_ = true;
    layout();
    // Each unfolding takes a new token, so an earlier timer finds a mismatch and leaves the column
    // open: calls at 0 s and 10 s fold it at 25 s, not at 15 s.
    const int token = ++collapseToken_;
    std::weak_ptr<PinBoard*> weak = self_;
    wait(kUnfoldSeconds, [weak, token] {
        auto board = weak.lock();
        if (!board || (*board)->collapseToken_ != token) return;
        (*board)->expanded_ = false;
        (*board)->layout();
    });
}

void PinBoard::relayout() {
    layout();
}

void PinBoard::chipClicked() {
    if (expanded_) {
        // The timer still runs after a fold by hand; unless the column is unfolded again first, it
        // merely lays out a folded board once more.
        expanded_ = false;
        layout();
    } else {
        showAll();
    }
}

// Forgets the note but does not dismiss its window. Layout can no longer find that window, so the
// caller must take it beforehand and dismiss it.
void PinBoard::detach(const QUuid& id) {
    windows_.remove(id);
    at_.remove(id);
    order_.removeAll(id);
    compact();
    layout();
    NotificationHub::shared().postDataChanged();
}

void PinBoard::compact() {
    // Gathered once the slots left behind outnumber the notes held, so that
    // taking notes down one by one costs a constant each.
    if (at_.isEmpty()) {
        held_.clear();
        return;
    }
    // Of 1000 notes taken down one by one, the slots are gathered when 467 remain, as 2 * 467 + 64
    // = 998 is the first bound below 1000.
    if (held_.size() <= 2 * at_.size() + 64) return;
    QList<Reminder> kept;
    kept.reserve(at_.size());
    // The hash is walked in no set order, which is harmless because order_ alone decides the
    // display. Each new index is the size of kept just before the append.
    for (auto it = at_.begin(); it != at_.end(); ++it) {
        const qsizetype from = it.value();
        it.value() = kept.size();
        kept.append(std::move(held_[from]));
    }
    held_ = std::move(kept);
}

void PinBoard::layout() {
    ++layouts_;
    // An emptied board folds, so the next note pinned waits behind the chip.
    if (order_.isEmpty()) expanded_ = false;
    // Folded, no card is on screen; unfolded, the newest that fit are. Only
    // those keep a window, so the cost follows the screen, not the count.
    const int shown = expanded_ ? std::min(slotCount(), count()) : 0;
    QSet<QUuid> onScreen;
    for (int i = 0; i < shown; ++i) onScreen.insert(order_[i]);
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (onScreen.contains(it.key())) {
            ++it;
        } else {
            it.value()->dismiss();  // still pinned, only out of sight
            it = windows_.erase(it);
        }
    }
    for (int i = 0; i < shown; ++i) {
        // Indexing inserts a null entry for a card without a window, filled on the next line.
        // Nothing may insert into windows_ while this reference is in use.
        std::shared_ptr<StageWindow>& w = windows_[order_[i]];
        if (!w) w = makeWindow(held(order_[i]));
        // Set for existing windows too: a newly pinned note takes slot 0 and pushes the others up.
        w->setFrame(slotFrame(i));
        if (!w->isVisible()) w->show();
    }
    if (order_.isEmpty()) {
        if (chip_) chip_->dismiss();
        chip_.reset();
        pill_.reset();
    } else {
        showChip();
    }
}

void PinBoard::showChip() {
    // The chip is rebuilt at each layout, which is how its label and position follow the count and
    // the shelf.
    if (chip_) chip_->dismiss();
    const double scaleFactor = Geo::primary().backingScale;
    chip_ = StageWindow::make(QRectF(QPointF(Shelf::pinsX(), Shelf::bottom()), chipSize()),
                              WindowLevel::floating, true);
    pill_ = plain();
    pill_->setFrame(QRectF(2, 2, chipSize().width() - 4, chipSize().height() - 4));
    pill_->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.95f));
    pill_->setCornerRadius(13);
    pill_->setShadow(Qt::black, 0.2, 3, QSizeF(0, -1));

    LayerPtr text = plain(LayerKind::Text);
    text->setFrame(QRectF(0, 6, pill_->bounds().width(), 16));
    QFont font;
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    text->setFontSize(12);
    text->setForegroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    text->setAlignmentMode(Qt::AlignHCenter);
    text->setContentsScale(scaleFactor);
    text->setString(chipText());
    pill_->addSublayer(text);
    chip_->root()->addSublayer(pill_);

    StageView& view = chip_->stageView();
    // The whole window takes clicks, including the 2 pt rim around the pill.
    view.setHitArea([](QPointF) { return true; });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    std::weak_ptr<PinBoard*> weak = self_;
    view.onClick = [weak](QPointF) {
        if (auto board = weak.lock()) (*board)->chipClicked();
    };
    chip_->show();
}

void PinBoard::resetForTesting() {
    for (const auto& w : std::as_const(windows_)) w->dismiss();
    windows_.clear();
    held_.clear();
    at_.clear();
    order_.clear();
    expanded_ = false;
    // Voids a fold timer still waiting, which would otherwise lay the board out again later.
    // onComplete and the layout count are left as they are.
    ++collapseToken_;
    layout();
}
