#include "app/Composition.h"

#include "app/AppInfo.h"
#include "app/Arrivals.h"
#include "app/CalendarWatcher.h"
#include "app/DevMode.h"
#include "app/EdgeBadge.h"
#include "app/LoginItem.h"
#include "app/PairingPanel.h"
#include "app/PanelDock.h"
#include "app/PrivacyPanel.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "app/Shield.h"
#include "app/Updater.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterExchange.h"
#include "characters/CharacterPanel.h"
#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "cloud/SharedDrawer.h"
#include "cloud/SharedList.h"
#include "cloud/SharedStores.h"
#include "cloud/StampBook.h"
#include "devtools/Debug.h"
#include "devtools/PartnerPanel.h"
#include "devtools/PartnerView.h"
#include "games/GameStore.h"
#include "games/GamesHub.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/HostedViews.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/CountdownCard.h"
#include "keepsakes/CountdownPanel.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsScreen.h"
#include "keepsakes/KeepsakeKinds.h"
#include "keepsakes/LetterCards.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/StampsTab.h"
#include "moments/GiftTray.h"
#include "moments/HandoffController.h"
#include "moments/HotKeys.h"
#include "moments/JourneyBar.h"
#include "moments/OnMyWayPanel.h"
#include "moments/PhotoCard.h"
#include "moments/QuickNotePanel.h"
#include "moments/SurprisePanel.h"
#include "moments/VoicePanel.h"
#include "moments/VoicePlayer.h"
#include "notes/CardOpening.h"
#include "notes/MorningCard.h"
#include "notes/Outbox.h"
#include "notes/PartnerQuota.h"
#include "notes/PinBoard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Lang.h"
#include "platform/LayerClock.h"
#include "platform/NotificationHub.h"
#include "platform/Relaunch.h"
#include "platform/Snapshots.h"
#include "platform/Storage.h"
#include "stage/Geo.h"
#include "stage/SendGate.h"
#include "stage/Sfx.h"
#include "stage/Toast.h"

#include <QCoreApplication>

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
    ListState list() const override { return SharedList::shared().state(); }
    void applyList(const ListState& state) override { SharedList::shared().applyRemote(state); }
    CountdownState countdown() const override { return CountdownStore::shared().state(); }
    bool applyCountdown(const CountdownState& state) override {
        return CountdownStore::shared().applyRemote(state);
    }
    std::optional<QString> countdownLabel() const override {
        return CountdownStore::shared().label();
    }
    void announce(const QString& text) override { GameStore::announce(text); }
};

template <class T>
Services::Maker plain() {
    return Services::maker<T>([] { return new T; });
}

// What the home window reads and changes that the shell owns.
HomeOwners* homeOwners() {
    auto* home = new HomeOwners;
    home->quietLabel = &Quiet::label;
    home->nightQuiet = &Quiet::nightEnabled;
    home->setNightQuiet = &Quiet::setNightEnabled;
    home->alwaysSeal = &Shield::alwaysSeal;
    home->setAlwaysSeal = &Shield::setAlwaysSeal;
    home->edgeBadge = &EdgeBadge::enabled;
    home->setEdgeBadge = &EdgeBadge::setEnabled;
    home->loginItem = &LoginItem::enabled;
    home->setLoginItem = &LoginItem::set;
    home->devMode = &DevMode::on;
    home->version = &AppInfo::version;
    home->checkForUpdates = [] { Updater::check(true); };
    home->showPrivacy = [] { PrivacyPanel::show(); };
    home->report = [](const QString& kind, const std::optional<QString>& excerpt) {
        ReportPanel::show(kind, excerpt);
    };
    home->blockAndLeave = [] { Safety::blockAndLeave(); };
    home->deleteEverything = [] { Safety::deleteEverything(); };
    home->relaunch = &Relaunch::now;
    home->quit = [] { QCoreApplication::quit(); };
    return home;
}

// The home window hosts the games, the goals, the countdown and the box's
// letters and stamps, on the box's one model.
HostedViews* hostedViews() {
    auto* hosted = new HostedViews;
    hosted->gamesHub = [](Side side, std::optional<GameKind> initial, QWidget* top,
                          QWidget* bottom) -> QWidget* {
        return new GamesHub(side, initial, top, bottom);
    };
    hosted->goalsScreen = [](Side side) -> QWidget* { return new GoalsScreen(side); };
    hosted->countdownCard = []() -> QWidget* { return new CountdownCard; };
    hosted->lettersTab = []() -> QWidget* {
        BoxModel& model = BoxModel::shared();
        model.start();
        return new LettersTab(model);
    };
    hosted->stampsTab = []() -> QWidget* {
        BoxModel& model = BoxModel::shared();
        model.start();
        return new StampsTab(model);
    };
    return hosted;
}

}  // namespace

std::vector<Services::Maker> Composition::makers() {
    return {
        // What the stage and every store report through.
        plain<LayerClock>(),
        plain<NotificationHub>(),
        // The stage's memory: the sounds playing, the toast shown, the sends
        // cooling down.
        plain<Sfx::State>(),
        plain<Toast::Current>(),
        plain<SendGate::Memory>(),
        plain<Geo::MenuBarAnchor>(),
        plain<Geo::KeepClear>(),
        plain<Snapshots::Folder>(),
        plain<Debug::Snapshots>(),
        // What a restart keeps and brings back; app registers the parts.
        plain<Relaunch>(),

        // The backend client and the synchronisation of the shared stores.
        // The client does no input or output until the shell starts it.
        plain<CoupleCloud>(),
        plain<LiveStores>(),
        Services::maker<CloudSync>([] {
            return new CloudSync(Services::get<CoupleCloud>(), Services::get<LiveStores>());
        }),
        Services::maker<CharacterExchange>(
            [] { return new CharacterExchange(Services::get<CoupleCloud>()); }),

        // The stores read their files as they are made. A local change of a
        // shared one is pushed; the sync is asked for when one happens.
        Services::maker<GameStore>([] { return new GameStore(Storage::key("games")); }),
        Services::maker<GoalStore>([] {
            auto* store = new GoalStore(Storage::key("goals"));
            store->onLocalChange = [] { CloudSync::shared().push("goals"); };
            return store;
        }),
        Services::maker<SharedList>([] {
            auto* list = new SharedList(Storage::key("sharedList"));
            list->onLocalChange = [] { CloudSync::shared().push("list"); };
            list->onOwnEntry = [](const ListItem& item) {
                KeepsakeKinds::sendListEntry(CoupleCloud::shared(), item);
            };
            list->onFull = [] {
                PartnerQuota::shared().tell(
                    T("Ortak liste dolu; sevgilinin yeni maddesi eklenmedi."));
            };
            return list;
        }),
        plain<CountdownStore>(),
        plain<StampBook>(),
        plain<SharedDrawer>(),
        plain<Outbox>(),
        // Loads its file when the shell starts it.
        plain<ReminderStore>(),
        Services::maker<PartnerQuota>([] { return new PartnerQuota(ReminderStore::shared()); }),
        HomeModel::unseenState(),
        plain<MorningCard>(),
        plain<LetterCards>(),
        // Reads the stores when a window first shows it.
        Services::maker<BoxModel>([] { return new BoxModel(BoxModel::Deferred{}); }),

        // What the stage shows of the notes and moments; nothing is on
        // screen until something is added.
        plain<ReadingCard::Current>(),
        plain<LiveCards>(),
        plain<PinBoard>(),
        plain<SealedTray>(),
        plain<GiftTray>(),
        plain<JourneyBar>(),
        plain<VoicePlayer>(),
        plain<HotKeys>(),
        // Watches the pointer once the shell starts it.
        plain<HandoffController>(),

        // The shell's own.
        plain<PanelDock>(),
        plain<RateLimit::Deliveries>(),
        plain<Shield::Simulation>(),
        // Shown when the shell starts it.
        plain<EdgeBadge>(),
        // Polls once switched on.
        plain<CalendarWatcher>(),
        // The windows open now, one of each.
        PrivacyPanel::openState(),
        AvatarPanel::openState(),
        CountdownPanel::openState(),
        BoxPanel::openState(),
        PairingPanel::openState(),
        ReportPanel::openState(),
        CharacterPanel::openState(),
        SurprisePanel::openState(),
        VoicePanel::openState(),
        PhotoCard::openState(),
        Arrivals::simulatedState(),
        QuickNotePanel::openState(),
        OnMyWayPanel::openState(),
        PartnerPanel::openState(),
        plain<PartnerView::StartTab>(),

        Services::maker<HomeOwners>(homeOwners),
        Services::maker<HostedViews>(hostedViews),
    };
}

Composition::Composition() {
    for (const Services::Maker& maker : makers()) Services::make(maker);
}

Composition::~Composition() {
    Services::reset();
}
