#pragma once

#include "notes/Reminder.h"
#include "stage/StageWindow.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

// The column of pinned notes above the shelf's pin row: folded behind a
// count chip most of the time, unfolded for 15 s on demand. A click on a
// card reopens it; a click on its check completes it. Nothing is saved: the
// reminder store keeps open notes and the shell pins them again at launch.
// Only the cards on screen have a window: folded none, unfolded as many as
// fit, so that thousands of pinned notes cost what a handful do.
class PinBoard {
  public:
    static PinBoard& shared();

    // A pinned card is the note card at 48 %.
    static constexpr double scale = 0.48;
    static constexpr double kUnfoldSeconds = 15;
    static QSizeF chipSize() { return QSizeF(150, 30); }
    // The card window: the pinned card with 15 pt to spare on every side.
    static QSizeF windowSize();
    // The tilt every card of this note shows on screen, in radians: one of
    // seven steps of 0.012 from -0.036 to 0.036, the same for an id
    // throughout a run.
    static double tilt(const QUuid& id);

    // Called with the id of a note completed on the board.
    std::function<void(const QUuid&)> onComplete;

    // Puts a card for the reminder on the board; one already pinned is ignored.
    void pin(const Reminder& reminder);
    // Pins them in this order, as many pin() calls would, with one layout.
    // Taken by value and moved in: at launch they may be thousands.
    void pinAll(QList<Reminder> reminders);
    // Takes the card down at once; nothing when it is not pinned.
    void remove(const QUuid& id);
    // The done badge: the card crumples away and onComplete is told.
    void complete(const QUuid& id);
    // Unfolds the column for 15 s; nothing when no card is pinned.
    void showAll();
    // The shelf calls this whenever its row moves.
    void relayout();

    int count() const { return int(order_.size()); }
    // Where a card flies before it is pinned: a card window centred on the chip.
    QRectF nextSlot() const;

    // What the board shows now, for the shelf's neighbours and for tests.
    const QList<QUuid>& order() const { return order_; }
    bool isExpanded() const { return expanded_; }
    // The note a card stands for, else null.
    const Reminder* note(const QUuid& id) const { return at_.contains(id) ? &held(id) : nullptr; }
    // The card's window while it is shown, else null.
    StageWindow* window(const QUuid& id) const;
    int windowCount() const { return int(windows_.size()); }
    // How many times the board has laid its cards out, for tests.
    int layoutCount() const { return layouts_; }
    StageWindow* chip() const { return chip_.get(); }
    QString chipText() const;
    // Slot i from the bottom, and how many slots fit on the primary screen.
    QRectF slotFrame(int i) const;
    int slotCount() const;

    // Tests: takes every card down without a sound.
    void resetForTesting();

  private:
    bool add(Reminder reminder);
    const Reminder& held(const QUuid& id) const { return held_[at_.value(id)]; }
    void compact();
    void pulse();
    std::shared_ptr<StageWindow> makeWindow(const Reminder& reminder);
    void replay(const QUuid& id);
    void detach(const QUuid& id);
    void layout();
    void showChip();
    void chipClicked();

    QHash<QUuid, std::shared_ptr<StageWindow>> windows_;
    // The pinned notes where they were handed over: thousands restored at
    // launch are taken as they come, not copied. A note taken down leaves its
    // slot behind until the slots are gathered up (`compact`).
    QList<Reminder> held_;
    QHash<QUuid, qsizetype> at_;
    QList<QUuid> order_;  // newest first
    bool expanded_ = false;
    int collapseToken_ = 0;
    int layouts_ = 0;
    std::shared_ptr<StageWindow> chip_;
    LayerPtr pill_;
    // Delayed steps and clicks hold the board through this.
    std::shared_ptr<PinBoard*> self_ = std::make_shared<PinBoard*>(this);
};
