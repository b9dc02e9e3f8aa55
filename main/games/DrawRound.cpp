/*
 * Times one drawing against the uptime clock and hands it to the store. The deadline exists only
 * while drawing runs; the finished state is read from the store.
 */
#include "games/DrawRound.h"

DrawRound::DrawRound(Side side, GameStore& store, QObject* parent)
    : QObject(parent), side_(side), store_(store), now_(RunLoop::uptime()) {}

DrawRound::Phase DrawRound::phase() const {
    const DrawGame& draw = store_.state().draw;
    // A drawing in the store outranks a local deadline that is still set.
    if (draw.revealed()) return Phase::revealed;
    if (draw.drawing(side_)) return Phase::submitted;
    return endsAt_ ? Phase::running : Phase::idle;
}

double DrawRound::timeLeft() const {
    return endsAt_ ? std::max(0.0, *endsAt_ - now_) : 0;
}

QString DrawRound::timeText() const {
    return QString::asprintf("%.1f sn", timeLeft());
}

void DrawRound::start() {
    lines_.clear();
    // now_ stands still between rounds; the old value would put the deadline too early.
    now_ = RunLoop::uptime();
    endsAt_ = now_ + kLimit;
    ticker_.start(kTick, [this] { tick(); });
    emit changed();
}

void DrawRound::finish() {
    // Cleared first, so that no later tick sends the drawing again.
    endsAt_.reset();
    ticker_.stop();
    store_.submitDrawing(lines_, side_);
    emit changed();
}

void DrawRound::next() {
    lines_.clear();
    store_.nextDraw();
    emit changed();
}

void DrawRound::tick() {
    if (!endsAt_) return;
    now_ = RunLoop::uptime();
    if (now_ >= *endsAt_) {
        finish();
        return;
    }
    emit changed();
}
