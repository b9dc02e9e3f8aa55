#include "app/LayerWiring.h"

#include "app/AppInfo.h"
#include "app/CalendarWatcher.h"
#include "app/DevMode.h"
#include "app/EdgeBadge.h"
#include "app/LoginItem.h"
#include "app/PrivacyPanel.h"
#include "app/Quiet.h"
#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "app/Shield.h"
#include "app/Updater.h"
#include "characters/CharacterStore.h"
#include "characters/CharacterView.h"
#include "cloud/SharedList.h"
#include "cloud/SharedStores.h"
#include "cloud/StampBook.h"
#include "devtools/Debug.h"
#include "games/GameStore.h"
#include "games/GamesHub.h"
#include "home/HomeOwners.h"
#include "home/HostedViews.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/CountdownCard.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsScreen.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/StampsTab.h"
#include "moments/GiftTray.h"
#include "moments/JourneyBar.h"
#include "moments/PhotoCard.h"
#include "moments/VoicePlayer.h"
#include "notes/ComposerPanel.h"
#include "notes/MorningCard.h"
#include "notes/PinBoard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Log.h"
#include "platform/Relaunch.h"
#include "stage/HeartScene.h"
#include "stage/SceneDirector.h"
#include "stage/Sfx.h"
#include "stage/Shelf.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// The shared-state synchronisation reads and writes the program's own stores.
class LiveStores final : public SharedStores {
  public:
    QJsonValue games(bool asCreator) const override {
        const GamesState state = GameStore::shared().state();
        return (asCreator ? state : state.swapped()).toJson();
    }
    std::optional<bool> applyGames(const QJsonValue& value, bool asCreator) override {
        const auto state = GamesState::fromJson(value);
        if (!state) return std::nullopt;
        return GameStore::shared().applyRemote(asCreator ? *state : state->swapped());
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

std::optional<CharacterStore::Owner> owner(const QString& raw) {
    return CharacterStore::fromRaw(raw);
}

}  // namespace

namespace LayerWiring {

void connect() {
    Sfx::quietRule() = &Quiet::nightMuted;
    SharedList::tickedHook() = [] { Sfx::play("Pop", 0.3f); };

    StageWindow::shownHook() = &Debug::scheduleSnapshots;
    SceneDirector::startHook() = [](const QString& scene) {
        // The developer log: snapshot runs and developer mode.
        if (!Debug::snapshotDir().isEmpty() || DevMode::on()) logLine("scene start: " + scene);
    };
    HeartScene::caughtHook() = [] { StampBook::shared().count("hearts"); };
    StampBook::letterHook() = [](const QUuid& letter, const QString& stamp) {
        ReminderStore::shared().update(letter, [&](Reminder& r) { r.stamp = stamp; });
    };
    ComposerPanel::developerMode() = &DevMode::on;
    MorningCard::todayEvents() = [] {
        QList<MorningCard::Event> events;
        for (const auto& e : CalendarWatcher::shared().todayEvents())
            events << MorningCard::Event{e.start, e.title};
        return events;
    };
    PhotoCard::reportHook() = [](const QString& kind, const QString& excerpt) {
        ReportPanel::show(kind, excerpt);
    };

    Shelf::Owners& shelf = Shelf::owners();
    shelf.journeyActive = [] { return JourneyBar::shared().isActive(); };
    shelf.sealedRowWidth = [] { return SealedTray::shared().rowWidth(); };
    shelf.pinCount = [] { return PinBoard::shared().count(); };
    shelf.relayout = {[] { SealedTray::shared().relayout(); },
                      [] { PinBoard::shared().relayout(); }, [] { GiftTray::shared().relayout(); }};

    // A received voice note plays through the one voice player.
    ReadingCard::Links& card = ReadingCard::links();
    card.playVoice = [](const QString& path) { VoicePlayer::shared().play(path); };
    card.toggleVoice = [](const QString& path) { VoicePlayer::shared().toggle(path); };

    Sprites::DrawnCharacters& drawn = Sprites::drawn();
    drawn.shownOwner = [] { return CharacterStore::rawValue(CharacterStore::shownOwner()); };
    drawn.installedID = [](const QString& raw) -> std::optional<QString> {
        if (auto o = owner(raw)) return CharacterStore::installedID(*o);
        return std::nullopt;
    };
    drawn.sprite = [](const QString& pose, const QString& raw) -> std::optional<QString> {
        if (auto o = owner(raw)) return CharacterStore::sprite(pose, *o);
        return std::nullopt;
    };

    GameStore::announcer() = &Toast::showNearMenuBar;
    CharacterView::privacyHook() = &PrivacyPanel::show;

    HomeOwners& home = HomeOwners::shared();
    home.quietLabel = &Quiet::label;
    home.nightQuiet = &Quiet::nightEnabled;
    home.setNightQuiet = &Quiet::setNightEnabled;
    home.alwaysSeal = &Shield::alwaysSeal;
    home.setAlwaysSeal = &Shield::setAlwaysSeal;
    home.edgeBadge = &EdgeBadge::enabled;
    home.setEdgeBadge = &EdgeBadge::setEnabled;
    home.loginItem = &LoginItem::enabled;
    home.setLoginItem = &LoginItem::set;
    home.devMode = &DevMode::on;
    home.version = &AppInfo::version;
    home.checkForUpdates = [] { Updater::check(true); };
    home.showPrivacy = [] { PrivacyPanel::show(); };
    home.report = [](const QString& kind, const std::optional<QString>& excerpt) {
        ReportPanel::show(kind, excerpt);
    };
    home.blockAndLeave = [] { Safety::blockAndLeave(); };
    home.deleteEverything = [] { Safety::deleteEverything(); };
    home.relaunch = &Relaunch::now;
    home.quit = [] { QCoreApplication::quit(); };
    LettersTab::reportHook() = [](const QString& kind, const QString& excerpt) {
        ReportPanel::show(kind, excerpt);
    };

    // The home window hosts the games, the goals, the countdown and the box's
    // letters and stamps, on the box's one model.
    HostedViews& hosted = HostedViews::shared();
    hosted.gamesHub = [](Side side, std::optional<GameKind> initial, QWidget* top,
                         QWidget* bottom) -> QWidget* {
        return new GamesHub(side, initial, top, bottom);
    };
    hosted.goalsScreen = [](Side side) -> QWidget* { return new GoalsScreen(side); };
    hosted.countdownCard = []() -> QWidget* { return new CountdownCard; };
    hosted.lettersTab = []() -> QWidget* { return new LettersTab(BoxModel::shared()); };
    hosted.stampsTab = []() -> QWidget* { return new StampsTab(BoxModel::shared()); };

    static LiveStores stores;
    SharedStores::setLive(&stores);
}

}  // namespace LayerWiring
