/*
 * Looks up launch arguments by exact text and picks the one mode the launch goes into. A single
 * value is read through the same bounds check as several. The mode choice tries its candidates
 * from top to bottom and returns at the first that applies, so the order of the checks is the
 * precedence between arguments given together.
 */
#include "app/LaunchArguments.h"

#include "moments/MomentKinds.h"

std::optional<QStringList> LaunchArguments::values(const QString& name, int count) const {
    const int at = args_.indexOf(name);
    // The last value sits at index at + count and must exist: with three arguments and the name at
    // index 1, a count of 1 needs index 2 and passes, a count of 2 needs index 3 and fails.
    if (at < 0 || at + count >= args_.size()) return std::nullopt;
    return args_.mid(at + 1, count);
}

std::optional<QString> LaunchArguments::value(const QString& name) const {
    auto v = values(name, 1);
    if (!v) return std::nullopt;
    return v->first();
}

QStringList LaunchArguments::rest(const QString& name) const {
    const int at = args_.indexOf(name);
    return at < 0 ? QStringList() : args_.mid(at + 1);
}

bool LaunchArguments::isTestRun() const {
    for (const char* arg :
         {"--note-test", "--features-test", "--games-test", "--moment-test", "--cloud-test"}) {
        if (has(arg)) return true;
    }
    return false;
}

bool LaunchArguments::usesTestProfile() const {
    return isTestRun() || has("--character-test") || has("--panel-snapshot");
}

LaunchChoice chooseLaunchMode(const LaunchArguments& args) {
    if (auto v = args.values("--handoff-test", 2)) return {LaunchMode::handoffTest, *v};
    // The value is taken whatever it looks like: "--scene --demo" yields "--demo", and unless that
    // names a scene, the check for "--demo" below applies.
    if (auto v = args.value("--scene")) {
        if (MomentKinds::scene(*v)) return {LaunchMode::scene, {*v}};
    }
    if (args.has("--demo")) return {LaunchMode::demo, {}};
    if (args.has("--features-test")) return {LaunchMode::featuresTest, {}};
    if (args.has("--note-test")) return {LaunchMode::noteTest, {}};
    if (auto v = args.value("--panel-snapshot")) return {LaunchMode::panelSnapshot, {*v}};
    if (args.has("--composer")) return {LaunchMode::composer, {}};
    if (args.has("--paper")) return {LaunchMode::paper, {}};
    if (args.has("--surprise")) return {LaunchMode::surprise, {}};
    if (auto v = args.value("--cloud-test")) return {LaunchMode::cloudTest, {*v}};
    if (auto v = args.value("--moment-test")) return {LaunchMode::momentTest, {*v}};
    if (auto v = args.value("--games-test")) return {LaunchMode::gamesTest, {*v}};
    if (args.has("--partner")) return {LaunchMode::partner, {}};
    if (args.has("--home")) return {LaunchMode::home, {}};
    return {};
}
