#include "app/AppDelegate.h"

#include "app/AppMover.h"
#include "app/Composition.h"
#include "app/DevMode.h"
#include "app/EdgeBadge.h"
#include "app/LaunchProbes.h"
#include "app/LoginItem.h"
#include "app/PairingPanel.h"
#include "app/RelaunchParts.h"
#include "app/Tips.h"
#include "app/Updater.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterSlicer.h"
#include "characters/CharacterStore.h"
#include "cloud/CoupleCloud.h"
#include "devtools/Debug.h"
#include "devtools/GameDebug.h"
#include "devtools/PartnerPanel.h"
#include "moments/GiftTray.h"
#include "moments/HandoffController.h"
#include "moments/MomentKinds.h"
#include "moments/SurprisePanel.h"
#include "notes/CardProbe.h"
#include "notes/ComposerPanel.h"
#include "notes/Handwriting.h"
#include "notes/KnockedNote.h"
#include "notes/NotePaperPanel.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Log.h"
#include "platform/Relaunch.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/DefaultCharacter.h"
#include "stage/PanelTheme.h"
#include "stage/StageProbe.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kFirstRunDelay = 3;

}  // namespace

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent),
      args_(std::move(arguments)),
      arrivals_(director_),
      shell_(args_, director_, arrivals_) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // The time-parser and smart-input probes (main runs them before any
    // display is needed; this covers a delegate started another way).
    if (LaunchProbes::run(args_)) std::exit(0);
    // An accepted offer to move the program ends this launch.
    if (!DevMode::on() && AppMover::offerIfNeeded()) return;

    // Test runs keep their settings apart from the user's.
    const bool test = args_.isTestRun();
    if (args_.usesTestProfile()) Storage::prefix() = "test.";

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
    shell_.setupMenu();
    setupNotes(test);
    shell_.setupHotKeys();

    // No update check in tests or snapshot runs; the guard reads the folder
    // before "--snapshot" sets it, so a snapshot run still checks.
    if (!test && Debug::snapshotDir().isEmpty()) Updater::start();

    if (args_.has("--mute")) shell_.setSound(false);
    if (auto dir = args_.value("--snapshot")) Debug::snapshotDir() = *dir;

    if (args_.has("--stage-test")) {
        StageProbe::run();  // whole-program tests of the stage
    } else if (args_.has("--card-test")) {
        CardProbe::run(Debug::snapshotDir());
    } else {
        runLaunchMode(chooseLaunchMode(args_));
    }
    restoreAfterRelaunch();

    if (auto seconds = args_.value("--quit-after")) {
        bool ok = false;
        double s = seconds->toDouble(&ok);
        if (ok) wait(s, [] { QApplication::quit(); });
    }
}

void AppDelegate::restoreAfterRelaunch() {
    RelaunchParts::keep(shell_);
    Relaunch::shared().restoreKept();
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
            MomentKinds::play(director_, *MomentKinds::scene(choice.values[0]), 0.6);
            break;
        case LaunchMode::demo:
            director_.playAll(MomentKinds::demo(), 0.6);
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
                PartnerPanel::show(arrivals_.partnerActions());
                if (args_.has("--home")) shell_.togglePopover();
            });
            break;
        case LaunchMode::home:
            // A window a restart brought back stays open.
            wait(0.8, [this] {
                if (!shell_.openHomePage()) shell_.togglePopover();
            });
            break;
        case LaunchMode::normal:
            if (!Settings::boolean("introPlayed")) {
                Settings::set("introPlayed", true);
                MomentKinds::freePlay(director_, 0.8);
            }
            LoginItem::enableOnFirstLaunch();
            wait(9, [] { Tips::showIntroIfNeeded(); });
            break;
    }
}

void AppDelegate::setupNotes(bool test) {
    ReminderStore& store = ReminderStore::shared();
    if (test) store.useTestStore();

    Composition::connect(arrivals_);
    store.start();

    // What was open when the program last quit comes back where it was. The
    // open notes are picked in place, not copied twice: they may be
    // thousands of unread letters.
    QList<Reminder> open;
    open.reserve(std::count_if(store.items().cbegin(), store.items().cend(),
                               [](const Reminder& r) { return ReminderStore::isPinned(r); }));
    for (const Reminder& r : store.items()) {
        if (!ReminderStore::isPinned(r)) continue;
        if (r.sealed.value_or(false)) {
            SealedTray::shared().restore(r);
        } else {
            open.append(r);
        }
    }
    PinBoard::shared().pinAll(std::move(open));

    // Knocks whose note had not been handed off when the program last quit.
    KnockedNote::restoreKept();
    GiftTray::shared().restore();

    Composition::connect(shell_);
    EdgeBadge::shared().start();

    startCloud();

    if (args_.has("--note-test")) addTestNotes();

    // Developer switches for whole-program checks of a letter's road: one
    // arriving here now as if from the partner, one sent to the partner.
    if (auto text = args_.value("--deliver-note")) {
        store.add(Reminder{.kind = Reminder::Kind::partner, .text = *text, .due = RunLoop::now()});
    }
    if (auto text = args_.value("--send-note")) {
        wait(4, [text = *text] {
            Outbox::shared().send(CoupleCloud::shared(),
                                  OutItem{.kind = EventKind::note, .text = text});
        });
    }
}

void AppDelegate::startCloud() {
    QPointer<AppDelegate> self(this);
    CoupleCloud& cloud = CoupleCloud::shared();

    // What the client receives goes to this launch's arrival path
    // (connected before the store started).
    arrivals_.start();
    cloud.start();

    for (const QString& arg : args_.all()) {
        if (arg.endsWith("-test") || arg == "--snapshot") return;
    }
    wait(kFirstRunDelay, [self] {
        if (self) self->firstRunCheck();
    });
}

void AppDelegate::firstRunCheck() {
    QPointer<AppDelegate> self(this);
    auto pairingCheck = [self] {
        if (!self || CoupleCloud::shared().status() != CoupleCloud::Status::unpaired()) return;
        if (Settings::boolean("pairingSkipped")) return;
        PairingPanel::show(std::nullopt);
    };
    if (!DefaultCharacters::mine() && !CharacterStore::installedID(CharacterStore::Owner::mine)) {
        AvatarPanel::show(true, pairingCheck);
        return;
    }
    pairingCheck();
}
