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

    // Wired by the launch; each grows with the part of the shell it belongs to.
    void setupMenu();
    void setupNotes(bool test);
    void startCloud();
    void setupHotKeys();
    void togglePopover();

    // Scripted self-tests chosen by launch arguments.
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
