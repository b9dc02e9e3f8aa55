#include "games/GameStore.h"

#include "platform/Services.h"
#include "platform/Storage.h"
#include "cloud/CloudSync.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Lang.h"

GameStore& GameStore::shared() {
    return Services::get<GameStore>([] { return new GameStore; });
}

GameStore::GameStore() : key_(Storage::key("games")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored) return;
    if (auto state = GamesState::fromJson(*stored)) state_ = *state;
}

QList<GameKind> GameStore::needsYou(Side side) const {
    QList<GameKind> waiting;
    for (GameKind kind : GameKinds::all()) {
        if (state_.waitsFor(kind, side)) waiting.append(kind);
    }
    return waiting;
}

bool GameStore::applyRemote(const GamesState& remote) {
    const QList<GameKind> before = needsYou(Side::me);
    const bool localNewer = state_.merge(remote);
    // The partner's state must not be pushed back as a local change.
    store();
    for (GameKind kind : needsYou(Side::me)) {
        if (before.contains(kind)) continue;
        announce(T("%@ %@: sıra sende", GameKinds::emoji(kind), GameKinds::title(kind)));
        break;
    }
    return localNewer;
}

void GameStore::reset() {
    state_ = GamesState();
    store();
}

void GameStore::announce(const QString& text) {
    emit NotificationHub::shared().vendrixArrived();
    if (announcer()) announcer()(text);
}

std::function<void(const QString&)>& GameStore::announcer() {
    static std::function<void(const QString&)> show;
    return show;
}

QString GameStore::partnerName() {
    return Settings::optionalString("partnerName").value_or(T("Sevgilin"));
}

void GameStore::store() { Settings::set(key_, Json::serialize(state_.toJson())); }

void GameStore::save() {
    store();
    CloudSync::shared().push("games");
}
