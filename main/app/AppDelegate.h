#pragma once

#include "app/Arrivals.h"
#include "app/LaunchArguments.h"
#include "app/Shell.h"
#include "stage/SceneDirector.h"

#include <QObject>

// The program's one long-lived object: reads the launch arguments and brings
// the tray application to life in order: the notes, the cloud client and the
// arrival path, then the shell. It owns the scene director both play on.
class AppDelegate : public QObject {
    Q_OBJECT
  public:
    explicit AppDelegate(QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; returns after scheduling its delayed steps.
    void applicationDidFinishLaunching();

    SceneDirector& director() { return director_; }
    const LaunchArguments& arguments() const { return args_; }
    Arrivals& arrivals() { return arrivals_; }
    const Arrivals& arrivals() const { return arrivals_; }
    Shell& shell() { return shell_; }

    // The notes, their stores' hooks and then the cloud (AppDelegate.cpp).
    void setupNotes(bool test);
    void startCloud();
    // A new user chooses a character, then pairs (3 s after startCloud).
    void firstRunCheck();
    // Registers what a restart keeps and, after one, brings back what was
    // open and running (app/RelaunchParts).
    void restoreAfterRelaunch();

    // Scripted self-tests chosen by launch arguments (AppDelegateTests.cpp).
    void runFeaturesTest();
    void runMomentTest(const QString& dir);
    void runCloudTest(const QString& dir);
    void addTestNotes();
    // The timed snapshot tour of the character and pairing windows.
    void runPanelSnapshot(const QString& dir);
    // After the games self-test: the partner and home panels as pictures.
    void runGamesFollowUp(const QString& dir);

  private:
    void runLaunchMode(const LaunchChoice& choice);

    LaunchArguments args_;
    SceneDirector director_;
    Arrivals arrivals_;
    Shell shell_;
};
