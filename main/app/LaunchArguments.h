#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line as the launch reads it: the first occurrence of an
// argument counts, its values are the arguments right after it, and an
// argument missing its values counts as absent.
class LaunchArguments {
  public:
    explicit LaunchArguments(QStringList arguments) : args_(std::move(arguments)) {}

    bool has(const QString& name) const { return args_.contains(name); }
    const QStringList& all() const { return args_; }
    std::optional<QString> value(const QString& name) const;
    std::optional<QStringList> values(const QString& name, int count) const;
    // Every argument after the first occurrence (empty when none follow).
    QStringList rest(const QString& name) const;

    // Any of "--note-test", "--features-test", "--games-test", "--moment-test", "--cloud-test".
    bool isTestRun() const;
    // Test runs, "--character-test" and "--panel-snapshot" keep their data under "test.".
    bool usesTestProfile() const;

  private:
    QStringList args_;
};

enum class LaunchMode {
    handoffTest,
    scene,
    demo,
    featuresTest,
    noteTest,
    panelSnapshot,
    composer,
    paper,
    surprise,
    cloudTest,
    momentTest,
    gamesTest,
    partner,
    home,
    normal,
};

struct LaunchChoice {
    LaunchMode mode = LaunchMode::normal;
    // The mode's argument values: for LaunchMode::scene, the scene's name.
    QStringList values;
};

// The first launch mode that applies; a mode argument without its value, or
// a "--scene" naming no scene, lets the next candidate apply.
LaunchChoice chooseLaunchMode(const LaunchArguments& args);
