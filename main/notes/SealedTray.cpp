/*
 * Keeps letters as small sealed envelopes in a shelf row and opens a clicked one on a reading
 * card. A letter's place in order_ fixes its slot, while windows_ holds a window just for letters
 * that have been given an envelope, so an id may be in the first and not in the second. Arrivals
 * and departures both end in relayout, which slides windows to their slots and gives envelopes to
 * letters that moved up. Opening takes the letter off the tray, flies its envelope across a
 * temporary overlay and then hands over to the card. Callbacks hold the tray weakly through self_
 * and do nothing to it once it is gone.
 */
#include "notes/SealedTray.h"

#include "notes/Envelope.h"
#include "notes/EnvelopeOpening.h"
#include "notes/NoteCardView.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Shelf.h"

#include <QCursor>

namespace {

constexpr double kOverlaySettle = 0.1;
constexpr double kSlideSeconds = 0.25;

// The envelope is 90 x 57 at this scale; the other 24 in each direction leave 12 on every side.
constexpr QSizeF kWindowSize(SealedTray::kEnvelopeWidth* SealedTray::kEnvelopeScale + 24,
                             190 * SealedTray::kEnvelopeScale + 24);  // 114 x 81
const QPointF kEnvelopeCentre(kWindowSize.width() / 2, kWindowSize.height() / 2);

// Each letter has its own tilt, and `turn` is added to it, so a wiggle swings around that tilt.
// The scale has to be repeated here because the result replaces the layer's whole transform.
LayerTransform resting(const QUuid& id, double turn = 0) {
    return {SealedTray::kEnvelopeScale, SealedTray::kEnvelopeScale, PinBoard::tilt(id) + turn, 0,
            0};
}

}  // namespace

SealedTray& SealedTray::shared() {
    return Services::get<SealedTray>();
}

QRectF SealedTray::slotFrame(int i) const {
    return QRectF(QPointF(Shelf::sealedX() + kStep * i, Shelf::bottom() - 8), kWindowSize);
}

StageWindow* SealedTray::window(const QUuid& id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->get();
}

void SealedTray::add(const Reminder& reminder) {
    const QUuid id = reminder.id;
    // A second add would give one id two slots, while windows_ can hold one window per id.
    if (order_.contains(id)) return;
    ReminderStore::shared().update(id, [](Reminder& r) { r.sealed = true; });
    order_.append(id);
    // This comes before relayout, which would otherwise create the missing envelope itself,
    // without the drop.
    if (order_.size() <= kMostShown) showEnvelope(id, true);
    // Further letters join the running beat instead of restarting it; relayout stops the timer
    // when the row is empty.
    if (!timer_.isActive()) {
        std::weak_ptr<SealedTray*> weak = self_;
        timer_.start(kTickSeconds, [weak] {
            if (auto tray = weak.lock()) (*tray)->tick();
        });
    }
    relayout();
    Shelf::relayout();
    emit NotificationHub::shared().vendrixArrived();
    NotificationHub::shared().postDataChanged();
}

void SealedTray::showEnvelope(const QUuid& id, bool dropIn) {
    auto window =
        StageWindow::make(slotFrame(int(order_.indexOf(id))), WindowLevel::floating, true);
    const Envelope::Parts envelope = Envelope::make(Geo::primary().backingScale);
    const LayerPtr container = envelope.container;
    container->setPosition(kEnvelopeCentre);
    container->setTransform(resting(id));
    window->root()->addSublayer(container);

    StageView& view = window->stageView();
    // Inset by 8 the clickable area is 98 x 65. Neighbouring windows overlap by 6, yet their
    // clickable areas stay 10 apart: slot 0 ends at 106, slot 1 begins at 108 + 8 = 116.
    const QRectF hit = QRectF(QPointF(0, 0), kWindowSize).adjusted(8, 8, -8, -8);
    view.setHitArea([hit](QPointF p) { return hit.contains(p); });
    view.setHoverCursor(QCursor(Qt::PointingHandCursor));
    std::weak_ptr<SealedTray*> weak = self_;
    view.onClick = [weak, id](QPointF) {
        if (auto tray = weak.lock()) (*tray)->open(id);
    };

    window->show();
    if (dropIn) {
        container->setPosition(QPointF(kEnvelopeCentre.x(), -kWindowSize.height()));
        move(*container, kEnvelopeCentre, 0.3, Timing::EaseInEaseOut, Spring::soft);
    }
    windows_.insert(id, window);
}

void SealedTray::restore(const Reminder& reminder) {
    add(reminder);
}

// With four letters, taking the first slides the next two 108 to the left, and the fourth, now at
// index 2, gets its envelope directly in the last slot.
void SealedTray::relayout() {
    struct Move {
        std::weak_ptr<StageWindow> window;
        QRectF from, to;
    };
    QList<Move> moves;
    for (int i = 0; i < order_.size(); ++i) {
        const auto w = windows_.value(order_[i]);
        // The start is the window's present frame, so a relayout in the middle of a slide carries
        // on from where the envelope is.
        if (w && w->frame() != slotFrame(i)) moves.append({w, w->frame(), slotFrame(i)});
    }
    if (order_.isEmpty()) timer_.stop();
    // A letter moving up into the shown row gets its envelope where it belongs.
    for (int i = 0; i < std::min(int(order_.size()), kMostShown); ++i) {
        if (!windows_.contains(order_[i])) showEnvelope(order_[i], false);
    }
    if (moves.isEmpty()) return;

    // The envelopes slide to their slots rather than jump.
    const double t0 = RunLoop::uptime();
    std::weak_ptr<SealedTray*> weak = self_;
    slide_.start(1.0 / 60, [weak, moves, t0] {
        const double u = std::min(1.0, (RunLoop::uptime() - t0) / kSlideSeconds);
        const double e = timingCurve(Timing::EaseInEaseOut, u);
        for (const Move& m : moves) {
            // Held weakly, so an envelope taken off during the slide is skipped and not kept alive
            // by it.
            const auto w = m.window.lock();
            if (!w) continue;
            const QPointF at = m.from.topLeft() + (m.to.topLeft() - m.from.topLeft()) * e;
            w->setFrame(QRectF(at, m.to.size()));
        }
        auto tray = weak.lock();
        if (u >= 1 && tray) (*tray)->slide_.stop();
    });
}

void SealedTray::tick() {
    // Counts on across empty spells, since nothing here resets it; a wiggle falls on every fifth
    // tick, 5 x 4 s = 20 s apart.
    ++wiggleTick_;
    // The shield check scans every process's open files: only on wiggle ticks.
    if (wiggleTick_ % kWiggleEvery != 0 || (shieldActive && shieldActive())) return;
    for (const QUuid& id : std::as_const(order_)) {
        // Letters beyond the shown row have no window yet.
        StageWindow* w = window(id);
        if (!w || w->root()->sublayers().empty()) continue;
        keyframes(*w->root()->sublayers().front(), "transform",
                  {resting(id), resting(id, 0.12), resting(id, -0.1), resting(id, 0.07),
                   resting(id, -0.04), resting(id)},
                  0.6, 0, "wiggle");
    }
}

// Shared by remove and open. The id has to leave order_ before relayout, which derives the slots
// from it; posting the data change is left to the callers.
void SealedTray::forget(const QUuid& id) {
    auto window = windows_.take(id);
    order_.removeAll(id);
    if (window) window->dismiss();
    relayout();
    Shelf::relayout();
}

void SealedTray::remove(const QUuid& id) {
    if (!order_.contains(id)) return;
    forget(id);
    NotificationHub::shared().postDataChanged();
}

void SealedTray::open(const QUuid& id) {
    // A letter still waiting for a place in the row has no window and cannot be opened yet.
    if (reading_ || !windows_.contains(id)) return;
    const std::optional<Reminder> stored = ReminderStore::shared().reminder(id);
    if (!stored) return;

    // Read before forget, which takes the window out of windows_.
    const QPointF start = windows_.value(id)->frame().center();
    forget(id);
    ReminderStore::shared().update(id, [](Reminder& r) { r.sealed = false; });
    NotificationHub::shared().postDataChanged();

    const Screen screen = Geo::primary();
    auto overlay = StageWindow::make(screen.frame, WindowLevel::status, false);
    overlay->show();
    const QPointF target = ReadingCard::readingPoint(screen);
    std::weak_ptr<SealedTray*> weak = self_;
    const Reminder letter = *stored;
    // The compositor misses the first partial repaints of a window it has
    // only just mapped, which would leave a trace of the envelope's first
    // frames behind: the flight starts once the overlay is up.
    wait(kOverlaySettle, [=] {
        // The flight runs in the overlay's own coordinates, so the screen's origin is subtracted
        // from the global start; the card below wants global ones, so it is added back to the
        // target.
        EnvelopeOpening::run(
            letter, start - screen.frame.topLeft(), kEnvelopeScale, target, overlay->root(),
            screen.backingScale,
            [weak, letter, target, screen, overlay](std::shared_ptr<NoteCardView> card) {
                auto tray = weak.lock();
                if (tray) {
                    SealedTray* self = *tray;
                    self->reading_ =
                        ReadingCard::make(letter, target + screen.frame.topLeft(), screen, [weak] {
                            if (auto t = weak.lock()) (*t)->reading_.reset();
                        });
                    self->reading_->start();
                    // The flown card goes only after the reading card has started, so the letter
                    // does not vanish in between.
                    card->layer()->removeFromSuperlayer();
                }
                // Runs even when the tray is gone, as the overlay would otherwise stay up; the
                // capture keeps it alive until then.
                wait(0.3, [overlay] { overlay->dismiss(); });
            });
    });
}

void SealedTray::openNext() {
    if (!order_.isEmpty()) open(order_.front());
}

double SealedTray::rowWidth() const {
    // Two letters give 2 x 108 + 6 = 222; five give 330, as three are counted at most.
    return order_.isEmpty() ? 0 : kStep * std::min(int(order_.size()), kMostShown) + kRowMargin;
}
