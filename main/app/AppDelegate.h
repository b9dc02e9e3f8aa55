#pragma once

#include "app/ArrivalGate.h"
#include "app/LaunchArguments.h"
#include "cloud/CloudCore.h"
#include "cloud/KindReceivers.h"
#include "home/HomeActions.h"
#include "home/PartnerActions.h"
#include "notes/Reminder.h"
#include "platform/ActiveWindow.h"
#include "platform/EventKind.h"
#include "platform/RunLoop.h"
#include "stage/SceneDirector.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class HomeModel;
class HomePanel;
class QAction;
class QMenu;
class QSystemTrayIcon;
class SingleInstance;

// The shell's one long-lived object: reads the launch arguments, brings the
// tray application to life in order, and owns the scene director.
class AppDelegate : public QObject {
    Q_OBJECT
  public:
    explicit AppDelegate(QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; returns after scheduling its delayed steps.
    void applicationDidFinishLaunching();

    SceneDirector& director() { return director_; }
    const LaunchArguments& arguments() const { return args_; }

    // Each group below is implemented in its own file, AppDelegate<Group>.cpp.

    // Status item, status menu, hot keys and links (AppDelegateMenu.cpp).
    void setupMenu();
    void setupHotKeys();
    // Opens the pairing window for each invitation link; ignores other links.
    void openLinks(const QStringList& links);
    void setSound(bool on);
    // The status item's frame, none while the desktop has no tray.
    std::optional<QRectF> statusItemFrame() const;
    QMenu* statusMenu() const { return developerMenu_; }
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    // Shows the status menu at a global point (y up).
    void showStatusMenu(const QPointF& at);

    // Arrivals: the dispatcher and note delivery (AppDelegateArrivals.cpp).
    void setupNotes(bool test);
    void startCloud();
    // An event from the partner: the playful kinds wait while arrivals are
    // held (and behind those already waiting); everything then passes the
    // arrival gate, which paces each kind as the partner's send gate would.
    void receive(const CloudEvent& event);
    // Turns one event into a scene or a stored item: the receiver its kind's
    // feature registered.
    void play(const CloudEvent& event);
    // The kinds with a registered receiver.
    QList<EventKind> playedKinds() const;
    // The 30 s tick: replays the held-back events once nothing holds them,
    // then the meeting-day celebration.
    void housekeeping();
    // Held-back events, oldest first; kept on disk until they are replayed.
    const QList<CloudEvent>& deferred() const { return deferred_; }
    const ArrivalGate& arrivalGate() const { return arrivalGate_; }
    // A snooze or the busy shield holds the playful arrivals back.
    static bool arrivalsHeld();
    // The reminder store's hooks: whether due reminders must wait, and what
    // becomes of a due one.
    static bool holdDeliveries();
    void deliverNote(const Reminder& reminder);
    // A new user chooses a character, then pairs (3 s after startCloud).
    void firstRunCheck();

    // The home panel and its actions (AppDelegateHome.cpp).
    void togglePopover();
    HomePanel& homePanel();
    // Where send animations start: the open panel's centre, else the status
    // item, else the pointer (global, y up).
    QPointF popoverCenter();
    HomeActions makeHomeActions();
    // Builds a new bag on every read.
    PartnerActions partnerActions();
    // Ties the panel's visibility to the edge badge and the badge's click and
    // count to the panel and the home model.
    void wireHomePanelAndBadge();

    // Scripted self-tests chosen by launch arguments (AppDelegateTests.cpp).
    void runFeaturesTest();
    void runMomentTest(const QString& dir);
    void runCloudTest(const QString& dir);
    void addTestNotes();
    // The timed snapshot tour of the character and pairing windows.
    void runPanelSnapshot(const QString& dir);
    // After the games self-test: the partner and home panels as pictures.
    void runGamesFollowUp(const QString& dir);
    // The developer menu's fake arrivals and simulated meeting.
    void testLetter();
    void testClip();
    void testList();
    void testJourney();
    void toggleMeeting();

  private:
    void runLaunchMode(const LaunchChoice& choice);

    LaunchArguments args_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QAction> soundItem_;
    QMenu* developerMenu_ = nullptr;
    SceneDirector director_;
    int clipSample_ = 0;
    int pulseToken_ = 0;

    // Arrivals (AppDelegateArrivals.cpp): the events held back while the user
    // is snoozed or busy, and the housekeeping tick that replays them.
    QList<CloudEvent> deferred_;
    bool deferredStoreDue_ = false;
    std::optional<double> shieldAskedAt_;
    bool shieldAnswer_ = false;
    // Shield::isActive(), asked at most every 5 s.
    bool shieldActiveLately();
    // arrivalsHeld(), with the busy shield asked at most every 5 s.
    bool arrivalsHeldLately();
    Timer housekeepingTimer_;
    ArrivalGate arrivalGate_;
    // What each received kind does, registered by the features at launch.
    KindReceivers receivers_;
    void registerKinds();
    // A run of events the gate gathered (the partner's list entries).
    void playRun(const QList<CloudEvent>& run);
    // Writes the held-back events once per turn of the run loop, however many came.
    void storeDeferredSoon();
    void storeDeferredNow();

    // The shell (AppDelegateMenu.cpp, AppDelegateHome.cpp): the menu items
    // with check marks, the home panel and model (QObject children of the
    // delegate), the window that had the focus before the panel opened, and
    // the listener for later launches.
    void pulseStatusItem();
    void hideAndReturn();
    void runHomeSnapshotTour();
    QPointer<QAction> calendarItem_;
    QPointer<QAction> meetingItem_;
    QPointer<QAction> sealItem_;
    HomePanel* homePanel_ = nullptr;
    HomeModel* homeModel_ = nullptr;
    std::optional<ActiveWindow::Id> previousApp_;
    SingleInstance* instance_ = nullptr;
};
