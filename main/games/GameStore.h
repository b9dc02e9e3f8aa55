#pragma once

#include "cloud/GamesState.h"

#include <QList>
#include <QString>

#include <functional>

// The one owner of the games state on this computer.
class GameStore {
public:
    static GameStore& shared();
    // Loads the state stored under Storage::key("games"), else a fresh one.
    GameStore();

    const GamesState& state() const { return state_; }
    // The games waiting for `side`, in game order.
    QList<GameKind> needsYou(Side side) const;

    // Merges the partner's state (already in the local point of view), stores
    // it without pushing, announces the first game newly waiting for this
    // user, and answers whether some local game was newer.
    bool applyRemote(const GamesState& remote);
    // A fresh state, stored without a push.
    void reset();

    // Posts vendrixArrived and hands an already translated text to the announcer.
    static void announce(const QString& text);
    // Shows announcements (near the menu bar); set at launch.
    static std::function<void(const QString&)>& announcer();
    // "partnerName" (a plain key), else "Sevgilin".
    static QString partnerName();

private:
    void store();
    // Stores and pushes "games" after a local move.
    void save();

    QString key_;
    GamesState state_;
};
