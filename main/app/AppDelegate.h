#pragma once

#include "app/LaunchArguments.h"
#include "stage/SceneDirector.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QSystemTrayIcon;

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

    // Arrivals: the dispatcher and note delivery (AppDelegateArrivals.cpp).
    void setupNotes(bool test);
    void startCloud();

    // The home panel and its actions (AppDelegateHome.cpp).
    void togglePopover();

    // Scripted self-tests chosen by launch arguments (AppDelegateTests.cpp).
    void runFeaturesTest();
    void runMomentTest(const QString& dir);
    void runCloudTest(const QString& dir);
    void addTestNotes();
    // The timed snapshot tour of the character and pairing windows.
    void runPanelSnapshot(const QString& dir);

private:
    void runLaunchMode(const LaunchChoice& choice);

    LaunchArguments args_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<QAction> soundItem_;
    QMenu* developerMenu_ = nullptr;
    SceneDirector director_;
    int clipSample_ = 0;
    int pulseToken_ = 0;
};
