/*
 * Puts the program's heart in the tray and joins its menu, clicks and hot keys to the panels,
 * scenes and stores that do the work. Setting up the menu first settles which process runs: a
 * launch that another one accepts ends there, before a menu or icon exists. Later the icon's
 * geometry feeds both the menu's position and the stored anchor from which scenes start. Delayed
 * work holds the shell through a weak pointer, and the methods that need the icon or a menu item
 * check for it, since developer items are absent outside developer mode.
 */
#include "app/Shell.h"

#include "app/Arrivals.h"
#include "app/TrayHeart.h"

#include "app/CalendarWatcher.h"
#include "app/DevMode.h"
#include "app/HomePanel.h"
#include "app/Links.h"
#include "app/Shield.h"
#include "app/Updater.h"
#include "devtools/PartnerPanel.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/StampMoment.h"
#include "moments/ClipShare.h"
#include "moments/HotKeys.h"
#include "moments/JourneyScene.h"
#include "moments/MomentKinds.h"
#include "moments/OnMyWayPanel.h"
#include "moments/ReceivedClipScene.h"
#include "notes/ReminderStore.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/Storage.h"
#include "stage/Palette.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QSystemTrayIcon>

#include <cmath>
#include <cstdlib>

namespace {

// Virtual key codes of the hot keys.
constexpr quint32 kKeyC = 8, kKeyL = 37, kKeyP = 35;
// Longer than the pulse itself, whose last frame comes at 0.54 s, so the heart stays pink for a
// while after it has stopped beating.
constexpr double kPulseTintSeconds = 4;

const QColor kSystemPink = QColor::fromRgbF(1.0f, 0.176f, 0.333f);

// The tray heart, covering 82 % of the icon; the big variant of the pulse
// covers it all.
QIcon heartIcon(const QColor& color, double fill) {
    return TrayHeart::icon(color, fill);
}

// The accent is read at each call, so the icon takes the colour in force when it is set.
QIcon baseHeart(bool tinted) {
    return heartIcon(tinted ? kSystemPink : Palette::accent().light, 0.82);
}
QIcon bigHeart(bool tinted) {
    return heartIcon(tinted ? kSystemPink : Palette::accent().light, 1.0);
}

// Where the pairing window is opened from a link; the pairing window's code
// installs the real opener.
void openPairingWindow(const QString& prefill) {
    if (Links::pairingWindow()) {
        Links::pairingWindow()(prefill);
    } else {
        logLine("pairing link: " + prefill);
    }
}

// The three clipboard samples of the developer's fake arrival, in turn.
QString clipSampleText(int index) {
    switch (index % 3) {
        case 0:
            return T("Moda Caddesi No: 42 Daire 5, Kadıköy");
        case 1:
            return "https://tr.wikipedia.org/wiki/Galata_Kulesi";
        default:
            return "Wi-Fi: Ev_5G · şifre: mavi5678";
    }
}

}  // namespace

// The director and the arrivals are kept as references and must outlive the shell. Nothing is
// shown or registered until the setup methods are called.
Shell::Shell(LaunchArguments arguments, SceneDirector& director, Arrivals& arrivals,
             QObject* parent)
    : QObject(parent), args_(std::move(arguments)), director_(director), arrivals_(arrivals) {}

// The menu has no parent, as a QMenu takes only a widget for one, so it is deleted here together
// with the actions it owns. The tray icon is a child of the shell and goes by itself. Without a
// setupMenu call the pointer is null and nothing happens.
Shell::~Shell() {
    delete developerMenu_;
}

// Returns global coordinates with y up, where the rectangle's y is its lower edge on the screen.
// Callers need a place of their own for the case of no frame.
std::optional<QRectF> Shell::statusItemFrame() const {
    if (!statusItem_ || !statusItem_->isVisible()) return std::nullopt;
    const QRect g = statusItem_->geometry();
    // An icon that no tray has taken in reports no geometry.
    if (!g.isValid() || g.isEmpty()) return std::nullopt;
    return Screens::fromQt(QRectF(g));
}

// Uses a plain hide, not hideAndReturn, so no other window is given the focus just as the menu
// opens. The point has to go back to Qt's y-down coordinates for the popup.
void Shell::showStatusMenu(const QPointF& at) {
    if (!developerMenu_) return;
    if (homePanel_ && homePanel_->isVisible()) homePanel_->hide();
    developerMenu_->popup(Screens::toQt(at).toPoint());
}

// The flag is set with or without a menu item. setChecked does not emit triggered, so the item's
// own handler is not called again from here.
void Shell::setSound(bool on) {
    Sfx::enabled() = on;
    if (soundItem_) soundItem_->setChecked(on);
}

void Shell::openLinks(const QStringList& links) {
    Links::open(links, openPairingWindow);
}

// Call it once per shell: each call makes another listener, menu and icon. Until it has run,
// statusItemFrame gives none and showStatusMenu and pulseStatusItem do nothing.
void Shell::setupMenu() {
    // One program per profile: a plain second launch, or one that carries a
    // link, hands over to the running one and ends here. Other launch modes
    // (scenes, self-tests) run on their own as before.
    instance_ = new SingleInstance(
        Settings::filePath() + "|" + Storage::prefix() + "|" + qEnvironmentVariable("DISPLAY"),
        this);
    const QStringList links = Links::fromArguments(QCoreApplication::arguments());
    const bool plain = chooseLaunchMode(args_).mode == LaunchMode::normal;
    if (plain || !links.isEmpty()) {
        // A launch with links passes on the links alone, a plain one the word "show". If they are
        // accepted the process exits at once; otherwise this launch becomes the one that listens.
        if (instance_->handOver(links.isEmpty() ? QStringList{"show"} : links)) std::exit(0);
        instance_->listen();
    } else if (!instance_->handOver({})) {
        // Other modes hand over an empty list, which asks nothing of a running program, and carry
        // on whatever the answer; they listen only when it was not accepted.
        instance_->listen();
    }
    // "show" must not reach togglePopover while the panel is open, since that would close it. A
    // panel that is sliding closed counts as not open and is turned back. Links in the same
    // messages are opened afterwards.
    connect(instance_, &SingleInstance::received, this, [this](const QStringList& messages) {
        if (messages.contains("show") && !homePanel().isOpen()) togglePopover();
        openLinks(Links::fromArguments(messages));
    });
    // Only the profile without a prefix registers itself for links, so starting a prefixed one
    // does not redirect them.
    if (Storage::prefix().isEmpty())
        Links::registerHandler(QCoreApplication::applicationFilePath());
    // A link given to this very launch is taken once launching has finished.
    if (!links.isEmpty()) wait(0, [this, links] { openLinks(links); });

    QPointer<Shell> weak(this);
    auto menu = new QMenu;
    developerMenu_ = menu;
    // The shell is the context of the connection, so Qt drops the handler when the shell goes. The
    // action is returned for callers that add a shortcut or a check mark.
    auto item = [&](QMenu* into, const QString& title, auto&& action) {
        QAction* a = into->addAction(title);
        connect(a, &QAction::triggered, this, action);
        return a;
    };

    // The everyday part.
    item(menu, T("Panondakini ona gönder"), [] {
        ClipShare::sendCurrentClipboard();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    item(menu, T("Çıktım, eve geliyorum…"), [] { OnMyWayPanel::show(); });
    item(menu, T("Ortak liste…"), [] {
        BoxPanel::show(BoxTab::list);
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    item(menu, T("Anı kutusu ve pullar…"), [] { BoxPanel::show(BoxTab::letters); });
    menu->addSeparator();

    // The developer part, in developer mode only.
    if (DevMode::on()) {
        menu->addSeparator();
        QMenu* scenes = menu->addMenu(T("Sahneler"));
        // Each action keeps a reference to its scene, not a copy, so the list behind it has to
        // live as long as the menu.
        for (const MomentKinds::Scene& scene : MomentKinds::scenes()) {
            QAction* a = scenes->addAction(scene.title());
            connect(a, &QAction::triggered, this,
                    [this, &scene] { MomentKinds::play(director_, scene, 0); });
        }
        scenes->addSeparator();
        item(scenes, T("Hepsini sırayla oynat (demo)"),
             [this] { director_.playAll(MomentKinds::demo(), 0); });

        QMenu* tests = menu->addMenu(T("Test: ondan gelmiş gibi"));
        item(tests, "Mektup (zarf)", [this] { testLetter(); });
        item(tests, "Pano (adres / link / Wi-Fi)", [this] { testClip(); });
        item(tests, T("Listeye ekledi: \"Süt bitti\""), [this] { testList(); });
        item(tests, T("Çıktım (1 dk'da evde)"), [this] { testJourney(); });

        item(menu, T("Onun tarafı (test paneli)…"), [this] {
            PartnerPanel::show(arrivals_.partnerActions());
        })->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        menu->addSeparator();

        // A click already flips the mark of a checkable action. The handler then sets it again
        // from Shield, so the mark shows the real state, also when toggleMeeting is called from
        // elsewhere.
        meetingItem_ = item(menu, T("Toplantıdaymış gibi yap (test)"), [this] { toggleMeeting(); });
        meetingItem_->setCheckable(true);
        meetingItem_->setChecked(Shield::simulated());

        sealItem_ = item(menu, T("Zarfları hep mühürlü getir"), [this] {
            Shield::setAlwaysSeal(!Shield::alwaysSeal());
            if (sealItem_) sealItem_->setChecked(Shield::alwaysSeal());
        });
        sealItem_->setCheckable(true);
        sealItem_->setChecked(Shield::alwaysSeal());

        QMenu* sizes = menu->addMenu(T("Boyut"));
        // The presets' index travels in the action's data and is looked up again on a click, so
        // the order of the presets must not change while the menu lives.
        for (int i = 0; i < Sprites::sizes().size(); ++i) {
            const Sprites::SizePreset preset = Sprites::sizes()[i];
            QAction* a = sizes->addAction(preset.title);
            a->setCheckable(true);
            a->setData(i);
            // Scales are floating-point numbers, so equality is taken within 0.001. A scale that
            // matches no preset leaves the whole submenu unchecked.
            a->setChecked(std::abs(preset.scale - Sprites::scale()) < 0.001);
            connect(a, &QAction::triggered, this, [this, a, sizes] {
                Sprites::setScale(Sprites::sizes()[a->data().toInt()].scale);
                // There is no action group, so this loop keeps one size checked. It also restores
                // the mark when the current size is clicked, which Qt has just taken off.
                for (QAction* other : sizes->actions()) other->setChecked(other == a);
                MomentKinds::freePlay(director_, 0);
            });
        }

        soundItem_ = item(menu, T("Ses"), [this] { setSound(!Sfx::enabled()); });
        soundItem_->setCheckable(true);
        soundItem_->setChecked(Sfx::enabled());
        menu->addSeparator();
    }

    item(menu, T("Güncellemeleri denetle…"), [] { Updater::check(true); });
    menu->addSeparator();
    QAction* quit = menu->addAction(T("Çıkış"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    // Built and kept, not placed in the menu: the calendar watcher has no
    // switch here. Its check mark follows the watcher's answer, and a switch
    // left on is switched on again at launch.
    calendarItem_ = new QAction(T("Takvim: etkinlikten 10 dk önce haber ver"), menu);
    calendarItem_->setCheckable(true);
    // The watcher answers through a callback, by which time the shell or the item may be gone. The
    // mark follows that answer, not the request: a switch-on answered with false ends unchecked.
    auto setCalendar = [weak](bool on) {
        CalendarWatcher::shared().setEnabled(on, [weak](bool enabled) {
            if (weak && weak->calendarItem_) weak->calendarItem_->setChecked(enabled);
        });
    };
    connect(calendarItem_, &QAction::triggered, this,
            [setCalendar] { setCalendar(!CalendarWatcher::shared().enabled()); });
    // A test run does not act on the saved switch, so the user's calendar setting has no effect on
    // it here.
    if (!args_.isTestRun() && Settings::boolean("calendarEnabled")) setCalendar(true);

    // The heart in the tray. Made even when the desktop has no tray, so it
    // appears should one start later; the edge badge and a second launch
    // reach the panel and menu meanwhile.
    statusItem_ = new QSystemTrayIcon(baseHeart(false), this);
    statusItem_->setToolTip("Zinvo");
    connect(statusItem_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The activated signal carries no modifier keys, so Alt is asked for here. A plain
                // trigger toggles the panel, Alt with a trigger or a context click opens the menu,
                // and double and middle clicks do nothing.
                const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
                if (reason == QSystemTrayIcon::Trigger && !option) {
                    togglePopover();
                    return;
                }
                if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
                    return;
                const auto frame = statusItemFrame();
                // With y up, top() is the smaller y and so the icon's lower edge: for a frame from
                // y 1050 to 1074 the menu opens at 1050, just under the icon. Without a frame it
                // opens at the pointer.
                showStatusMenu(frame ? QPointF(frame->left(), frame->top()) : Screens::cursor());
            });
    statusItem_->show();

    connect(&NotificationHub::shared(), &NotificationHub::vendrixArrived, this, [weak] {
        if (weak) weak->pulseStatusItem();
    });

    // The menu-bar anchor: where scenes, toasts and tips find the heart.
    wait(0.5, [weak] {
        if (!weak) return;
        // The delay gives the tray time to place the icon. The anchor is taken this once; if there
        // is still no frame it is left as it was, and popoverCenter uses the pointer while it is
        // unset.
        if (auto frame = weak->statusItemFrame()) StampMoment::menuBarAnchor() = frame->center();
    });
}

// Two beats, big at 0 and 0.36 s and small at 0.18 and 0.54 s, all in pink. The timers are all
// started at once and look for the shell and icon again when they fire.
void Shell::pulseStatusItem() {
    if (!statusItem_) return;
    // Numbers this pulse so that its clean-up can tell whether it is still the latest. With pulses
    // at 0 s and 3 s, the clean-up at 4 s finds token 2 instead of 1 and leaves the pink; the one
    // at 7 s clears it.
    const int token = ++pulseToken_;
    QPointer<Shell> weak(this);
    const QList<std::pair<double, bool>> frames{
        {0, true}, {0.18, false}, {0.36, true}, {0.54, false}};
    for (auto [at, big] : frames) {
        wait(at, [weak, big = big] {
            if (weak && weak->statusItem_) {
                weak->statusItem_->setIcon(big ? bigHeart(true) : baseHeart(true));
            }
        });
    }
    wait(kPulseTintSeconds, [weak, token] {
        // A newer pulse keeps its own tint and clears it 4 s after itself.
        if (weak && weak->statusItem_ && weak->pulseToken_ == token) {
            weak->statusItem_->setIcon(baseHeart(false));
        }
    });
}

void Shell::setupHotKeys() {
    QPointer<Shell> weak(this);
    // Registered with the program's registry; the X11 grab fires it.
    auto hotKey = [](quint32 key, std::function<void()> action) {
        // The action goes into the registry before the key is grabbed, because the grab holds no
        // action of its own and only triggers the registry's entry for the same key and modifiers.
        HotKeys::shared().registerKey(key, HotKeys::kControlOption, std::move(action));
        GlobalHotKeys::grab(key, HotKeys::kControlOption,
                            [key] { HotKeys::shared().trigger(key, HotKeys::kControlOption); });
    };
    // The menu items for these actions carry shortcuts of their own, so a changed key has to be
    // changed in setupMenu too.
    hotKey(kKeyC, [] { ClipShare::sendCurrentClipboard(); });
    hotKey(kKeyL, [] { BoxPanel::show(BoxTab::list); });
    if (DevMode::on()) {
        // Toggles the partner panel, where the menu item only shows it. The actions are asked for
        // at each press, hence the check that the shell still exists.
        hotKey(kKeyP, [weak] {
            if (weak) PartnerPanel::toggle(weak->arrivals_.partnerActions());
        });
    }
}

void Shell::testLetter() {
    const QStringList letters{T("Bugün seni çok özledim 💕"), T("Akşam yemeğini ben yapıyorum 🍝"),
                              T("Sunumun harika geçecek, eminim ✨"), T("Kahveni soğutma ☕")};
    // Due at the moment it is added, so the reminder store has it as due at once. bounded()
    // excludes its upper limit, which gives an index from 0 to 3.
    ReminderStore::shared().add(
        {.kind = Reminder::Kind::partner,
         .text = letters[QRandomGenerator::global()->bounded(int(letters.size()))],
         .due = RunLoop::now()});
}

void Shell::testClip() {
    // The counter moves on with each call, so the samples come as address, link, Wi-Fi and then
    // address again.
    const SharedItem clip{
        .sent = false, .text = clipSampleText(clipSample_++), .date = RunLoop::now()};
    SharedDrawer::shared().add(clip);
    // The director receives a function that builds the scene, not the scene. The clip is copied
    // into it because this method has returned by the time a queued scene is built.
    director_.enqueue(0, std::nullopt,
                      [clip] { return std::make_shared<ReceivedClipScene>(clip); });
}

void Shell::testList() {
    // The list entry comes first, since the reminder needs the id it was given to point back to
    // it.
    const ListItem entry = SharedList::shared().add(T("Süt bitti 🥛"), true);
    ReminderStore::shared().add({.kind = Reminder::Kind::list,
                                 .text = entry.text,
                                 .due = RunLoop::now(),
                                 .listItemID = entry.id});
}

void Shell::testJourney() {
    // Only a scene: unlike the other fake arrivals, nothing is put in a store.
    director_.enqueue(0, std::nullopt,
                      [] { return std::make_shared<JourneyScene>(1, T("Markete uğruyorum")); });
}

void Shell::toggleMeeting() {
    Shield::simulated() = !Shield::simulated();
    if (meetingItem_) meetingItem_->setChecked(Shield::simulated());
}
