#pragma once

#include "cloud/GameLine.h"
#include "games/GameStore.h"
#include "games/Side.h"
#include "platform/RunLoop.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One side's turn at quick draw on one screen: the drawing in progress and
// its five-second deadline, checked every tenth of a second. Both belong to
// the screen alone: a screen that goes away drops a running drawing unsent.
class DrawRound : public QObject {
    Q_OBJECT
  public:
    static constexpr double kLimit = 5;
    static constexpr double kTick = 0.1;

    explicit DrawRound(Side side, GameStore& store = GameStore::shared(),
                       QObject* parent = nullptr);

    // In the order they are tested: both drew; this side drew; not started;
    // drawing now.
    enum class Phase { revealed, submitted, idle, running };
    Phase phase() const;

    const QList<GameLine>& lines() const { return lines_; }
    void setLines(const QList<GameLine>& lines) { lines_ = lines; }
    bool running() const { return endsAt_.has_value(); }
    // Seconds left, never below 0; as shown: "4.9 sn".
    double timeLeft() const;
    QString timeText() const;

    // "Başla": an empty drawing and five seconds from now.
    void start();
    // "Bitti", or the deadline: the drawing so far goes to the store.
    void finish();
    // "Yeni tur".
    void next();

  signals:
    // The countdown moved, or the round changed phase on this screen.
    void changed();

  private:
    void tick();

    Side side_;
    GameStore& store_;
    QList<GameLine> lines_;
    std::optional<double> endsAt_;
    double now_;
    Timer ticker_;
};
