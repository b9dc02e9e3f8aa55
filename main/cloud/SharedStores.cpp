#include "cloud/SharedStores.h"

#include "games/GameStore.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/SharedList.h"

namespace {

class LiveStores final : public SharedStores {
public:
    GamesState games() const override { return GameStore::shared().state(); }
    bool applyGames(const GamesState& state) override {
        return GameStore::shared().applyRemote(state);
    }
    QList<Goal> goals() const override { return GoalStore::shared().goals(); }
    void applyGoals(const QList<Goal>& goals) override { GoalStore::shared().applyRemote(goals); }
    QList<ListItem> list() const override { return SharedList::shared().items(); }
    void applyList(const QList<ListItem>& items) override {
        SharedList::shared().applyRemote(items);
    }
    CountdownState countdown() const override { return CountdownStore::shared().state(); }
    bool applyCountdown(const CountdownState& state) override {
        return CountdownStore::shared().applyRemote(state);
    }
    std::optional<QString> countdownLabel() const override {
        return CountdownStore::shared().label();
    }
    void announce(const QString& text) override { GameStore::announce(text); }
};

}  // namespace

SharedStores& SharedStores::live() {
    static LiveStores* stores = new LiveStores;
    return *stores;
}
