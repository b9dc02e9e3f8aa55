#pragma once

#include "cloud/CountdownState.h"
#include "cloud/Goal.h"
#include "cloud/ListState.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// What the shared-state synchronisation reads and writes of the games, goals,
// list and countdown stores, each seen from this computer's side. The program
// uses its own stores, which the composition hands in; tests hand in small
// fakes.
class SharedStores {
  public:
    virtual ~SharedStores() = default;

    // The games travel as their own document, seen from the pair's creator:
    // the games' rules belong to the games, not to the synchronisation.
    virtual QJsonValue games(bool asCreator) const = 0;
    // Merges per game; nullopt when the document is unreadable, else true
    // when some local game was newer.
    virtual std::optional<bool> applyGames(const QJsonValue& value, bool asCreator) = 0;
    virtual QList<Goal> goals() const = 0;
    virtual void applyGoals(const QList<Goal>& goals) = 0;
    virtual ListState list() const = 0;
    // The list as its row holds it, seen from the pair's creator: encoded
    // whole here, where a store that keeps its entries encoded joins them.
    virtual QByteArray listRow(bool asCreator) const {
        ListState state = list();
        if (!asCreator) {
            for (ListItem& item : state.items) item = item.swapped();
        }
        return Json::serialize(state.toJson());
    }
    virtual void applyList(const ListState& state) = 0;
    virtual CountdownState countdown() const = 0;
    // True when a changed countdown is now set.
    virtual bool applyCountdown(const CountdownState& state) = 0;
    virtual std::optional<QString> countdownLabel() const = 0;
    // Shows an already translated text near the menu bar.
    virtual void announce(const QString& text) = 0;
};
