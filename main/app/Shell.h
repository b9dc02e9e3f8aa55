#pragma once

#include "app/LaunchArguments.h"
#include "home/HomeActions.h"
#include "home/HomePage.h"
#include "platform/ActiveWindow.h"
#include "stage/SceneDirector.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class Arrivals;
class HomeModel;
class HomePanel;
class QAction;
class QMenu;
class QSystemTrayIcon;
class SingleInstance;

// What the user sees of the program besides its scenes: the status item and
// its menu, the hot keys, links from other launches, the home panel and its
// actions. Scenes go to the director; the partner simulator's actions arrive
// through `arrivals`.
class Shell : public QObject {
    Q_OBJECT
  public:
    Shell(LaunchArguments arguments, SceneDirector& director, Arrivals& arrivals,
          QObject* parent = nullptr);
    ~Shell() override;

    // Status item, status menu, hot keys and links (Shell.cpp).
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

    // The home panel and its actions (ShellHome.cpp).
    void togglePopover();
    HomePanel& homePanel();
    // Opens the panel on `page` with a model of its own.
    void openHomeOn(HomePage page);
    // Shows `page`: in the open panel, else opening it there.
    void showHomeOn(HomePage page);
    // The page of the open panel; none while it is closed or closing.
    std::optional<HomePage> openHomePage() const;
    // Where send animations start: the open panel's centre, else the status
    // item, else the pointer (global, y up).
    QPointF popoverCenter();
    HomeActions makeHomeActions();
    // The open home panel where it rests, and the shown one where it is now;
    // none without one. What is put up beside the panel keeps out of these.
    std::optional<QRectF> openHomePanelRest() const;
    std::optional<QRectF> shownHomePanelFrame() const;

    // The developer menu's fake arrivals and simulated meeting (Shell.cpp).
    void testLetter();
    void testClip();
    void testList();
    void testJourney();
    void toggleMeeting();

  private:
    void pulseStatusItem();
    void hideAndReturn();
    void runHomeSnapshotTour();

    LaunchArguments args_;
    SceneDirector& director_;
    Arrivals& arrivals_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QAction> soundItem_;
    QMenu* developerMenu_ = nullptr;
    int clipSample_ = 0;
    int pulseToken_ = 0;
    // The menu items with check marks, the home panel and model (QObject
    // children of the shell), the window that had the focus before the panel
    // opened, and the listener for later launches.
    QPointer<QAction> calendarItem_;
    QPointer<QAction> meetingItem_;
    QPointer<QAction> sealItem_;
    HomePanel* homePanel_ = nullptr;
    HomeModel* homeModel_ = nullptr;
    std::optional<ActiveWindow::Id> previousApp_;
    SingleInstance* instance_ = nullptr;
};
