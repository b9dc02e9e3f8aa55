#pragma once

#include "cloud/GameLine.h"
#include "games/GamesState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The one owner of the games state on this computer: every move goes through
// it, is stored under Storage::key("games") and handed on for upload; the
// partner's state is merged in here.
class GameStore : public QObject {
    Q_OBJECT
  public:
    // Seconds a mismatched memory pair stays face up.
    static constexpr double kMissSeconds = 1.2;
    // How long a face-up pair that no timer here will close may stay open.
    static constexpr double kStrandedMissSeconds = 5;
    // User-perceived characters kept of a daily answer.
    static constexpr int kMaxAnswer = 200;

    static GameStore& shared();
    // Loads the state stored under `key`, else starts a fresh one.
    explicit GameStore(const QString& key);

    // Called after every local change is stored, for the upload of "games".
    std::function<void()> onLocalChange;

    const GamesState& state() const { return state_; }
    // The games waiting for `side`, in game order.
    QList<GameKind> needsYou(Side side) const;
    // The translated one-line status of a game as `side` sees it.
    QString status(GameKind kind, Side side) const;

    void xox(int cell, Side side);
    void restartXOX();
    // Trimmed, at most kMaxAnswer characters, once per side and question.
    void answerDaily(const QString& text, Side side);
    void nextDaily();
    void quiz(int option, Side side);
    void nextQuiz();
    // Once per side and topic.
    void submitDrawing(const QList<GameLine>& lines, Side side);
    void nextDraw();
    void flip(int position, Side side);
    void restartMemory();

    // Merges the partner's state (already in the local point of view), stores
    // it without handing it on, announces the first game newly waiting for
    // this user, and answers whether some local game was newer.
    bool applyRemote(const GamesState& remote);
    // A fresh state, stored, not handed on.
    void reset();

    // Posts vendrixArrived and hands an already translated text to `announcer`.
    static void announce(const QString& text);
    // Shows an announcement near the menu bar; the composition connects the
    // program's one toast.
    static std::function<void(const QString&)>& announcer();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<void(const QString&)> announcer;
    };
    // "partnerName" (a plain key), else "Sevgilin".
    static QString partnerName();
    // How `side` is named to `viewer`.
    static QString name(Side side, Side viewer);

  signals:
    // After every change of the state: moves, merges and resets.
    void changed();

  private:
    void store();
    void save();
    void changedBy(GameKind kind, Side side);
    // A mismatched pair that no timer of this store will turn back (it was
    // stored before a quit, or came with the partner's state) is turned back
    // after a pause, unless the game moved on meanwhile.
    void settleStrandedMiss();

    QString key_;
    GamesState state_;
    bool settling_ = false;
};
