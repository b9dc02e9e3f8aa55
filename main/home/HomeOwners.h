#pragma once

#include <QString>

#include <functional>
#include <optional>

// What the home window reads and changes that the shell owns: the snooze,
// the delivery switches, the edge button, the login item and the safety and
// update windows. The shell fills these in at launch; an unset one reads as
// the shell's default and does nothing.
struct HomeOwners {
    std::function<std::optional<QString>()> quietLabel;
    std::function<bool()> nightQuiet;
    std::function<void(bool)> setNightQuiet;
    std::function<bool()> alwaysSeal;
    std::function<void(bool)> setAlwaysSeal;
    std::function<bool()> edgeBadge;
    std::function<void(bool)> setEdgeBadge;
    std::function<bool()> loginItem;
    // None on success, else the reason in words.
    std::function<std::optional<QString>(bool)> setLoginItem;

    std::function<bool()> devMode;
    std::function<QString()> version;
    std::function<void()> checkForUpdates;
    std::function<void()> showPrivacy;
    std::function<void(const QString& kind, const std::optional<QString>& excerpt)> report;
    std::function<void()> blockAndLeave;
    std::function<void()> deleteEverything;
    // Starts the program anew and ends this run.
    std::function<void()> relaunch;
    std::function<void()> quit;

    static HomeOwners& shared();
};
