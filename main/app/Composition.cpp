#include "app/Composition.h"

#include "app/Alert.h"
#include "app/Announcer.h"
#include "app/AppInfo.h"
#include "app/Arrivals.h"
#include "app/CalendarWatcher.h"
#include "app/DevMode.h"
#include "app/EdgeBadge.h"
#include "app/HomePanel.h"
#include "app/Links.h"
#include "app/LoginItem.h"
#include "app/PairingPanel.h"
#include "app/PanelDock.h"
#include "app/PrivacyPanel.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/ReportPanel.h"
#include "app/Safety.h"
#include "app/Shell.h"
#include "app/Shield.h"
#include "app/StorageNotices.h"
#include "app/Updater.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterExchange.h"
#include "characters/CharacterPanel.h"
#include "characters/CharacterStore.h"
#include "characters/CharacterView.h"
#include "cloud/CloudCore.h"
#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "cloud/SharedStates.h"
#include "devtools/Debug.h"
#include "devtools/OutRow.h"
#include "devtools/PartnerPanel.h"
#include "devtools/PartnerView.h"
#include "games/Cheer.h"
#include "games/GameStore.h"
#include "games/GamesHub.h"
#include "games/GamesSync.h"
#include "games/MemoryArt.h"
#include "games/TurnHint.h"
#include "home/HomeModel.h"
#include "home/HomeOwners.h"
#include "home/HostedViews.h"
#include "keepsakes/BoxModel.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/CountdownCard.h"
#include "keepsakes/CountdownPanel.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/CountdownSync.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/GoalsScreen.h"
#include "keepsakes/GoalsSync.h"
#include "keepsakes/KeepsakeKinds.h"
#include "keepsakes/LetterCards.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/StampMoment.h"
#include "keepsakes/StampsTab.h"
#include "moments/GiftTray.h"
#include "moments/HandoffController.h"
#include "moments/HotKeys.h"
#include "moments/JourneyBar.h"
#include "moments/OnMyWayPanel.h"
#include "moments/PhotoCard.h"
#include "moments/QuickNotePanel.h"
#include "moments/ReceivedClipScene.h"
#include "moments/SurprisePanel.h"
#include "moments/SurpriseReveal.h"
#include "moments/VoicePanel.h"
#include "moments/VoicePlayer.h"
#include "notes/CardOpening.h"
#include "notes/ComposerPanel.h"
#include "notes/ListSync.h"
#include "notes/MorningCard.h"
#include "notes/NotePaperPanel.h"
#include "notes/Outbox.h"
#include "notes/PartnerQuota.h"
#include "notes/PinBoard.h"
#include "notes/ReadingActions.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "notes/SmartBarPanel.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/LayerClock.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/Relaunch.h"
#include "platform/Snapshots.h"
#include "platform/Storage.h"
#include "stage/AppIcons.h"
#include "stage/DefaultCharacter.h"
#include "stage/Fit.h"
#include "stage/Geo.h"
#include "stage/HeartScene.h"
#include "stage/PanelArt.h"
#include "stage/PanelBackground.h"
#include "stage/PanelTheme.h"
#include "stage/SceneDirector.h"
#include "stage/SendGate.h"
#include "stage/Sfx.h"
#include "stage/Shelf.h"
#include "stage/Sprites.h"
#include "stage/StageProbe.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>

#include <functional>

namespace {

// The stores kept in step with the partner, in the order the sync pulls
// them; each row reads and changes the program's own store.
void shareStores(SharedStates& states) {
    states.add(
        GamesSync::of([] { return GameStore::shared().state(); },
                      [](const GamesState& s) { return GameStore::shared().applyRemote(s); }));
    states.add(GoalsSync::of([] { return GoalStore::shared().goals(); },
                             [](const QList<Goal>& g) { GoalStore::shared().applyRemote(g); }));
    states.add(ListSync::of([] { return SharedList::shared().state(); },
                            [](const ListState& l) { SharedList::shared().applyRemote(l); },
                            [](bool asCreator) { return SharedList::shared().row(!asCreator); }));
    states.add(CountdownSync::of(
        [] { return CountdownStore::shared().state(); },
        [](const CountdownState& c) { return CountdownStore::shared().applyRemote(c); },
        [] { return CountdownStore::shared().label(); }, &GameStore::announce));
}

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

// How a service is made and what it is then told: its callbacks to the
// others, which ask for them only when called.
template <class T>
Services::Maker wired(std::function<void(T&)> wire) {
    return Services::maker<T>([wire = std::move(wire)] {
        auto* made = new T;
        wire(*made);
        return made;
    });
}

std::optional<CharacterStore::Owner> owner(const QString& raw) {
    return CharacterStore::fromRaw(raw);
}

// The cloud client's reports that other services answer. What it receives
// goes to the arrival path, which the launch makes (connect below).
void connectCloud(CoupleCloud& cloud) {
    cloud.onConnected = [] { return CloudSync::shared().pullAll(); };
    cloud.partnerCharacterSync = [](bool force) {
        return CharacterExchange::shared().syncPartnerCharacter(force);
    };
    cloud.onPartnerLeft = [] {
        const Screen screen = Geo::primary();
        const QRectF frame = screen.frame;
        Toast::show(T("Sevgilin eşleşmeyi sonlandırdı"),
                    QPointF(frame.center().x(), frame.y() + frame.height() - 90), screen);
    };
    cloud.onCoupleChanged = [] {
        // Nothing shared with the previous partner stays.
        SharedList::shared().applyRemote({});
        GoalStore::shared().applyRemote({});
        GameStore::shared().reset();
        CountdownStore::shared().applyRemote(CountdownState{});
        CharacterStore::remove(CharacterStore::Owner::partner);
        DefaultCharacters::setPartner(std::nullopt);
    };
}

// What the stage and the features report and ask for, handed to their
// owners above them: sounds learn the quiet rule, scenes and stores report
// to the features, the stage takes the developer snapshots.
std::vector<Services::Maker> hooks() {
    return {
        wired<SceneDirector::Hooks>([](SceneDirector::Hooks& h) {
            h.start = [](const QString& scene) {
                // The developer log: snapshot runs and developer mode.
                if (!Debug::snapshotDir().isEmpty() || DevMode::on())
                    logLine("scene start: " + scene);
            };
        }),
        wired<StageWindow::Hooks>(
            [](StageWindow::Hooks& h) { h.shown = &Debug::scheduleSnapshots; }),
        wired<HeartScene::Hooks>(
            [](HeartScene::Hooks& h) { h.caught = [] { StampBook::shared().count("hearts"); }; }),
        wired<Shelf::Owners>([](Shelf::Owners& shelf) {
            shelf.journeyActive = [] { return JourneyBar::shared().isActive(); };
            shelf.sealedRowWidth = [] { return SealedTray::shared().rowWidth(); };
            shelf.pinCount = [] { return PinBoard::shared().count(); };
            shelf.relayout = {[] { SealedTray::shared().relayout(); },
                              [] { PinBoard::shared().relayout(); },
                              [] { GiftTray::shared().relayout(); }};
        }),
        wired<Sprites::DrawnCharacters>([](Sprites::DrawnCharacters& drawn) {
            drawn.shownOwner = [] {
                return CharacterStore::rawValue(CharacterStore::shownOwner());
            };
            drawn.installedID = [](const QString& raw) -> std::optional<QString> {
                if (auto o = owner(raw)) return CharacterStore::installedID(*o);
                return std::nullopt;
            };
            drawn.sprite = [](const QString& pose, const QString& raw) -> std::optional<QString> {
                if (auto o = owner(raw)) return CharacterStore::sprite(pose, *o);
                return std::nullopt;
            };
        }),
        wired<SharedList::Hooks>(
            [](SharedList::Hooks& h) { h.ticked = [] { Sfx::play("Pop", 0.3f); }; }),
        wired<StampBook::Hooks>([](StampBook::Hooks& h) {
            h.letter = [](const QUuid& letter, const QString& stamp) {
                ReminderStore::shared().update(letter, [&](Reminder& r) { r.stamp = stamp; });
            };
        }),
        // Stores announce through the program's one toast.
        wired<GameStore::Hooks>([](GameStore::Hooks& h) { h.announcer = &Announcer::show; }),
        wired<ComposerPanel::Hooks>(
            [](ComposerPanel::Hooks& h) { h.developerMode = &DevMode::on; }),
        wired<TurnHint::Hooks>([](TurnHint::Hooks& h) { h.developerMode = &DevMode::on; }),
        wired<MorningCard::Hooks>([](MorningCard::Hooks& h) {
            h.todayEvents = [] {
                QList<MorningCard::Event> events;
                for (const auto& e : CalendarWatcher::shared().todayEvents())
                    events << MorningCard::Event{e.start, e.title};
                return events;
            };
        }),
        // A received voice note plays through the one voice player.
        wired<ReadingActions::Links>([](ReadingActions::Links& card) {
            card.playVoice = [](const QString& path) { VoicePlayer::shared().play(path); };
            card.toggleVoice = [](const QString& path) { VoicePlayer::shared().toggle(path); };
            card.tickListItem = [](const QUuid& id) { SharedList::shared().setDone(id, true); };
        }),
        wired<PhotoCard::Hooks>([](PhotoCard::Hooks& h) {
            h.report = [](const QString& kind, const QString& excerpt) {
                ReportPanel::show(kind, excerpt);
            };
        }),
        wired<LettersTab::Hooks>([](LettersTab::Hooks& h) {
            h.report = [](const QString& kind, const QString& excerpt) {
                ReportPanel::show(kind, excerpt);
            };
        }),
        wired<CharacterView::Hooks>(
            [](CharacterView::Hooks& h) { h.privacy = [] { PrivacyPanel::show(); }; }),
        wired<ReceivedClipScene::Hooks>([](ReceivedClipScene::Hooks& h) {
            h.linkOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        }),
        // Links of the program's scheme, and the home window's pairing
        // action, open the pairing window; an empty text opens it without one.
        wired<Links::Hooks>([](Links::Hooks& h) {
            h.pairingWindow = [](const QString& prefill) {
                PairingPanel::show(prefill.isEmpty() ? std::nullopt
                                                     : std::optional<QString>(prefill));
            };
        }),
        SurpriseReveal::state(),
        Alert::state(),
        Safety::state(),
        Updater::state(),
        DevMode::state(),
    };
}

// What is remembered between calls: read once, drawn once, or switched for the run.
std::vector<Services::Maker> memories() {
    return {
        Sprites::memory(),
        AppIcons::cache(),
        PanelArt::memory(),
        PanelBackground::prepared(),
        PanelThemes::overrideState(),
        Fit::noted(),
        CloudConfig::memory(),
        SpriteCache::memory(),
        MemoryArt::memory(),
        OutRow::cardCache(),
    };
}

}  // namespace

std::vector<Services::Maker> Composition::makers() {
    std::vector<Services::Maker> list{
        // What the stage and every store report through.
        plain<LayerClock>(),
        plain<NotificationHub>(),
        // The stage's memory: the sounds playing, the toast shown, the sends
        // cooling down. Nothing sounds in the night quiet.
        wired<Sfx::State>([](Sfx::State& s) { s.quietRule = &Quiet::nightMuted; }),
        plain<Toast::Current>(),
        // The stage's furniture the whole-program probe puts up.
        StageProbe::shown(),
        plain<SendGate::Memory>(),
        plain<Geo::MenuBarAnchor>(),
        plain<Geo::KeepClear>(),
        plain<Snapshots::Folder>(),
        plain<Debug::Snapshots>(),
        // What a restart keeps and brings back; app registers the parts.
        plain<Relaunch>(),

        // The backend client and the synchronisation of the shared stores.
        // The client does no input or output until the shell starts it.
        wired<CoupleCloud>(connectCloud),
        wired<SharedStates>(shareStores),
        Services::maker<CloudSync>([] {
            return new CloudSync(Services::get<CoupleCloud>(), Services::get<SharedStates>());
        }),
        Services::maker<CharacterExchange>(
            [] { return new CharacterExchange(Services::get<CoupleCloud>()); }),

        // The stores read their files as they are made. A local change of a
        // shared one goes to the sync through the shared states.
        Services::maker<GameStore>([] {
            auto* store = new GameStore(Storage::key("games"));
            store->onLocalChange = [] { SharedStates::shared().changed(GamesSync::kKey); };
            return store;
        }),
        Services::maker<GoalStore>([] {
            auto* store = new GoalStore(Storage::key("goals"));
            store->onLocalChange = [] { SharedStates::shared().changed(GoalsSync::kKey); };
            return store;
        }),
        Services::maker<SharedList>([] {
            auto* list = new SharedList(Storage::key("sharedList"));
            list->onLocalChange = [] { SharedStates::shared().changed(ListSync::kKey); };
            list->onOwnEntry = [](const ListItem& item) {
                KeepsakeKinds::sendListEntry(CoupleCloud::shared(), item);
            };
            list->onFull = [] {
                PartnerQuota::shared().tell(
                    T("Ortak liste dolu; sevgilinin yeni maddesi eklenmedi."));
            };
            return list;
        }),
        wired<CountdownStore>([](CountdownStore& store) {
            store.onLocalChange = [] { SharedStates::shared().changed(CountdownSync::kKey); };
        }),
        // New stamps are shown as they are earned.
        wired<StampBook>([](StampBook& book) { book.onEarned = &StampMoment::show; }),
        plain<SharedDrawer>(),
        plain<Outbox>(),
        // Loads its file when the shell starts it. A note that expires leaves the board.
        wired<ReminderStore>([](ReminderStore& store) {
            store.expire = [](const QUuid& id) { PinBoard::shared().remove(id); };
        }),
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
        wired<PinBoard>([](PinBoard& board) {
            board.onComplete = [](const QUuid& id) { ReminderStore::shared().markDone(id); };
        }),
        wired<SealedTray>([](SealedTray& tray) { tray.shieldActive = &Shield::isActive; }),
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
        // Shown when the shell starts it; hidden while another program's
        // window is full screen.
        wired<EdgeBadge>([](EdgeBadge& badge) {
            badge.unseen = [] { return HomeModel::unseenCount(); };
            badge.frontIsFullScreen = &Shield::frontWindowIsFullScreen;
            badge.watchFrontWindow = &Shield::watchFrontWindow;
        }),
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
        ComposerPanel::openState(),
        NotePaperPanel::openState(),
        SmartBarPanel::openState(),
        OnMyWayPanel::openState(),
        PartnerPanel::openState(),
        plain<PartnerView::StartTab>(),

        Services::maker<HomeOwners>(homeOwners),
        Services::maker<HostedViews>(hostedViews),
    };
    // Plain values and callbacks, asked for by anything above: made first, gone last.
    std::vector<Services::Maker> first = hooks();
    for (Services::Maker& m : memories()) first.push_back(std::move(m));
    list.insert(list.begin(), first.begin(), first.end());
    return list;
}

void Composition::connect(Arrivals& arrivals) {
    // Due reminders go to the arrival path while it lives, and what is due
    // after it has gone still ends sealed or counted.
    ReminderStore& store = ReminderStore::shared();
    QPointer<Arrivals> path(&arrivals);
    store.deliver = [path](const Reminder& r) {
        if (path) {
            path->deliverNote(r);
        } else {
            Arrivals::deliverUnshown(r);
        }
    };
    store.holdDeliveries = &Arrivals::holdDeliveries;

    CoupleCloud& cloud = CoupleCloud::shared();
    cloud.onEvent = std::bind_front(&Arrivals::receive, &arrivals);
    QObject::connect(&arrivals, &QObject::destroyed, &cloud, [&cloud] { cloud.onEvent = nullptr; });
}

void Composition::connect(Shell& shell) {
    QPointer<Shell> weak(&shell);
    shell.homePanel().onVisibilityChange = [](bool open) {
        EdgeBadge::shared().panelVisibility(open);
    };
    EdgeBadge& badge = EdgeBadge::shared();
    badge.onOpen = [weak] {
        if (weak) weak->togglePopover();
    };
    badge.onMenu = [weak](QPointF at) {
        if (weak) weak->showStatusMenu(at);
    };
    // Cards come beside the open home window, where it rests, not over its
    // fields; a toast about a send from it stands beside it, not on it.
    Geo::keepClear() = [weak] { return weak ? weak->openHomePanelRest() : std::nullopt; };
    Toast::keepClear() = [weak] { return weak ? weak->shownHomePanelFrame() : std::nullopt; };
    QObject::connect(&shell, &QObject::destroyed, [] {
        Geo::keepClear() = nullptr;
        Toast::keepClear() = nullptr;
    });
}

Composition::Composition() {
    for (const Services::Maker& maker : makers()) Services::make(maker);
    // A full disk or a damaged file is said, not hidden; damage found while
    // the stores were made is said now.
    StorageNotices::connect(&Announcer::show);
}

Composition::~Composition() {
    Services::reset();
}
