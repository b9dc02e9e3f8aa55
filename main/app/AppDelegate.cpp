#include "app/AppDelegate.h"

#include "app/Announcer.h"
#include "app/AppMover.h"
#include "app/DevMode.h"
#include "app/LaunchProbes.h"
#include "app/LoginItem.h"
#include "app/Tips.h"
#include "app/Updater.h"
#include "characters/CharacterSlicer.h"
#include "characters/CharacterStore.h"
#include "devtools/Debug.h"
#include "devtools/GameDebug.h"
#include "devtools/PartnerPanel.h"
#include "games/GameStore.h"
#include "keepsakes/StampBook.h"
#include "keepsakes/StampMoment.h"
#include "moments/HandoffController.h"
#include "moments/SurprisePanel.h"
#include "notes/CardProbe.h"
#include "notes/ComposerPanel.h"
#include "notes/Handwriting.h"
#include "notes/NotePaperPanel.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/PanelTheme.h"
#include "stage/Sfx.h"
#include "stage/StageProbe.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include <cstdlib>

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent), args_(std::move(arguments)) {
    arrivalGate_.play = [this](const CloudEvent& event) { play(event); };
    arrivalGate_.playList = [this](const QList<CloudEvent>& run) { playRun(run); };
    registerKinds();
}

AppDelegate::~AppDelegate() {
    // Held-back events not yet written go to disk before the program is gone.
    if (deferredStoreDue_) storeDeferredNow();
    delete developerMenu_;
}

void AppDelegate::applicationDidFinishLaunching() {
    // The time-parser and smart-input probes (main runs them before any
    // display is needed; this covers a delegate started another way).
    if (LaunchProbes::run(args_)) std::exit(0);
    // An accepted offer to move the program ends this launch.
    if (!DevMode::on() && AppMover::offerIfNeeded()) return;

    // Test runs keep their settings apart from the user's.
    const bool test = args_.isTestRun();
    if (args_.usesTestProfile()) Storage::prefix() = "test.";
    // Stores announce and show new stamps through the stage.
    GameStore::announcer() = Announcer::show;
    StampBook::shared().onEarned = StampMoment::show;

    // A drawn character from two sheet files, installed as the partner's.
    if (auto files = args_.values("--character-test", 2)) {
        auto installed = [&]() -> std::optional<QString> {
            QFile a(files->at(0)), b(files->at(1));
            if (!a.open(QIODevice::ReadOnly)) return a.errorString();
            if (!b.open(QIODevice::ReadOnly)) return b.errorString();
            auto poses = CharacterSlicer::slice(a.readAll(), b.readAll());
            if (!poses) return poses.error().errorDescription();
            if (auto error =
                    CharacterStore::install(*poses, "test", CharacterStore::Owner::partner)) {
                return *error;
            }
            logLine(QString("CHARACTER installed %1").arg(poses->size()));
            return std::nullopt;
        }();
        if (installed) logLine("CHARACTER error " + *installed);
    }

    if (args_.has("--theme")) {
        auto raw = args_.value("--theme");
        PanelThemes::override() = raw ? PanelThemes::fromRaw(*raw) : std::nullopt;
    }

    // The menu, the notes and the hot keys exist before any launch mode runs.
    Handwriting::registerFont();
    setupMenu();
    setupNotes(test);
    setupHotKeys();

    // No update check in tests or snapshot runs; the guard reads the folder
    // before "--snapshot" sets it, so a snapshot run still checks.
    if (!test && Debug::snapshotDir().isEmpty()) Updater::start();

    if (args_.has("--mute")) {
        Sfx::enabled() = false;
        if (soundItem_) soundItem_->setChecked(false);
    }
    if (auto dir = args_.value("--snapshot")) Debug::snapshotDir() = *dir;

    if (args_.has("--stage-test")) {
        StageProbe::run();  // whole-program tests of the stage
    } else if (args_.has("--card-test")) {
        CardProbe::run(Debug::snapshotDir());
    } else {
        runLaunchMode(chooseLaunchMode(args_));
    }

    if (auto seconds = args_.value("--quit-after")) {
        bool ok = false;
        double s = seconds->toDouble(&ok);
        if (ok) wait(s, [] { QApplication::quit(); });
    }
}

void AppDelegate::runLaunchMode(const LaunchChoice& choice) {
    switch (choice.mode) {
        case LaunchMode::handoffTest: {
            auto origin = choice.values[0] == "edge" ? HandoffSession::Origin::edge
                                                     : HandoffSession::Origin::shake;
            HandoffController::shared().debugTrigger(origin, choice.values[1]);
            break;
        }
        case LaunchMode::scene:
            director_.play(*choice.scene, 0.6);
            break;
        case LaunchMode::demo:
            director_.playAll(0.6);
            break;
        case LaunchMode::featuresTest:
            runFeaturesTest();
            break;
        case LaunchMode::noteTest:
            break;
        case LaunchMode::panelSnapshot:
            runPanelSnapshot(choice.values[0]);
            break;
        case LaunchMode::composer:
            ComposerPanel::show(false);
            break;
        case LaunchMode::paper:
            NotePaperPanel::show();
            if (!Debug::snapshotDir().isEmpty()) {
                wait(0.8,
                     [] { NotePaperPanel::debugSnapshot(Debug::snapshotDir() + "/paper.png"); });
            }
            break;
        case LaunchMode::surprise:
            // The cloud client starts with the program; the panel sends through it.
            wait(0.8, [] { SurprisePanel::show(); });
            break;
        case LaunchMode::cloudTest:
            runCloudTest(choice.values[0]);
            break;
        case LaunchMode::momentTest:
            runMomentTest(choice.values[0]);
            break;
        case LaunchMode::gamesTest:
            GameDebug::run(choice.values[0],
                           [self = QPointer<AppDelegate>(this), dir = choice.values[0]] {
                               if (self) self->runGamesFollowUp(dir);
                           });
            break;
        case LaunchMode::partner:
            wait(0.8, [this] {
                PartnerPanel::show(partnerActions());
                if (args_.has("--home")) togglePopover();
            });
            break;
        case LaunchMode::home:
            wait(0.8, [this] { togglePopover(); });
            break;
        case LaunchMode::normal:
            if (!Settings::boolean("introPlayed")) {
                Settings::set("introPlayed", true);
                director_.play(SceneKind::play, 0.8);
            }
            LoginItem::enableOnFirstLaunch();
            wait(9, [] { Tips::showIntroIfNeeded(); });
            break;
    }
}
