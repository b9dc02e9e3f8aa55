#pragma once

#include "notes/ReadingCard.h"
#include "notes/Reminder.h"
#include "platform/RunLoop.h"
#include "stage/StageWindow.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <memory>

// Partner letters that arrived while the user must not be disturbed, waiting
// as sealed envelopes on the bottom-left shelf. They wiggle every 20 s unless
// the user is busy; a click opens one on a reading card.
class SealedTray {
  public:
    static constexpr double kEnvelopeWidth = 300;
    static constexpr double kEnvelopeScale = 0.3;
    // Envelope windows are 24 pt wider than the envelope and overlap by 6 pt.
    static constexpr double kStep = kEnvelopeWidth * kEnvelopeScale + 18;  // 108
    static constexpr double kRowMargin = 6;
    static constexpr double kTickSeconds = 4;
    static constexpr int kWiggleEvery = 5;
    // Envelopes on the shelf at once; the later letters wait, sealed, for a
    // place in the row (a flood of letters must not bury the screen).
    static constexpr int kMostShown = 3;

    static SealedTray& shared();
    SealedTray() = default;
    SealedTray(const SealedTray&) = delete;
    SealedTray& operator=(const SealedTray&) = delete;

    // Whether the busy shield is up; the shell connects it. Unset: never.
    std::function<bool()> shieldActive;

    // Marks the letter sealed in the store and parks it on the tray; a letter
    // already on the tray is ignored.
    void add(const Reminder& reminder);
    // The same as add, for letters still sealed at launch.
    void restore(const Reminder& reminder);
    // Lifts the envelope off the shelf and opens the letter on a reading
    // card; nothing while a tray letter is being read, or for an id the tray
    // or the store does not know.
    void open(const QUuid& id);
    // Opens the leftmost envelope; nothing when the tray is empty.
    void openNext();
    // Takes the envelope off the tray without opening it (a deleted letter).
    void remove(const QUuid& id);
    void relayout();

    int count() const { return int(order_.size()); }
    // 0 without letters, else 108 per shown envelope plus 6.
    double rowWidth() const;
    const QList<QUuid>& order() const { return order_; }
    StageWindow* window(const QUuid& id) const;
    QRectF slotFrame(int i) const;
    bool ticking() const { return timer_.isActive(); }
    int wiggleTick() const { return wiggleTick_; }
    const std::shared_ptr<ReadingCard>& reading() const { return reading_; }

  private:
    void tick();
    void forget(const QUuid& id);
    // Puts the letter's envelope into its slot, dropping in from above when new.
    void showEnvelope(const QUuid& id, bool dropIn);

    QHash<QUuid, std::shared_ptr<StageWindow>> windows_;
    QList<QUuid> order_;  // left to right, oldest first
    Timer timer_;
    Timer slide_;
    int wiggleTick_ = 0;
    std::shared_ptr<ReadingCard> reading_;
    // Delayed steps, the timer and clicks hold the tray through this.
    std::shared_ptr<SealedTray*> self_ = std::make_shared<SealedTray*>(this);
};
