/*
 * Checks how the command line is read: which launch mode wins when several are given, how the
 * values after a switch are found, and which switches mean a test run or the test profile. Each
 * row's arguments are put behind a program name, and the answers are compared with the row. A mode
 * whose value is missing or unknown is passed over in favour of the next that applies.
 */
#include "app/LaunchArguments.h"

#include <gtest/gtest.h>

TEST(LaunchArguments, FirstModeThatAppliesWins) {
    struct Row {
        const char* name;
        QStringList args;
        LaunchMode mode;
        QStringList values;
    };
    // The modes are tried in a fixed order, whatever the order of the arguments: --note-test
    // before --demo still gives demo.
    const QList<Row> rows{
        {"nothing", {}, LaunchMode::normal, {}},
        {"known scene", {"--scene", "knock", "--demo"}, LaunchMode::scene, {"knock"}},
        {"unknown scene falls through", {"--scene", "dance", "--demo"}, LaunchMode::demo, {}},
        {"scene missing its value", {"--demo", "--scene"}, LaunchMode::demo, {}},
        {"earlier mode wins", {"--note-test", "--demo"}, LaunchMode::demo, {}},
        {"handoff needs two values", {"--home", "--handoff-test", "edge"}, LaunchMode::home, {}},
        {"handoff with both",
         {"--handoff-test", "edge", "/tmp/f", "--demo"},
         LaunchMode::handoffTest,
         {"edge", "/tmp/f"}},
        {"cloud test without folder", {"--partner", "--cloud-test"}, LaunchMode::partner, {}},
        {"cloud before moment",
         {"--moment-test", "a", "--cloud-test", "b"},
         LaunchMode::cloudTest,
         {"b"}},
        {"first occurrence counts",
         {"--scene", "heart", "--scene", "sleep"},
         LaunchMode::scene,
         {"heart"}},
        {"features before note", {"--note-test", "--features-test"}, LaunchMode::featuresTest, {}},
        {"panel snapshot before composer",
         {"--composer", "--panel-snapshot", "d"},
         LaunchMode::panelSnapshot,
         {"d"}},
        {"games test last of the tests",
         {"--games-test", "g", "--home"},
         LaunchMode::gamesTest,
         {"g"}},
    };
    for (const Row& row : rows) {
        LaunchChoice choice = chooseLaunchMode(LaunchArguments(QStringList{"zinvo"} + row.args));
        EXPECT_EQ(choice.mode, row.mode) << row.name;
        EXPECT_EQ(choice.values, row.values) << row.name;
    }
}

TEST(LaunchArguments, ValuesAndProfiles) {
    // value() takes the one argument after a switch, rest() all that follow it. With --parse in
    // last place the first gives nothing and the second an empty list.
    LaunchArguments args({"zinvo", "--quit-after", "2.5", "--parse"});
    EXPECT_EQ(args.value("--quit-after"), "2.5");
    EXPECT_TRUE(args.rest("--parse").isEmpty());  // the probe then does nothing
    EXPECT_FALSE(args.value("--parse"));
    EXPECT_EQ(LaunchArguments({"zinvo", "--parse", "a", "b"}).rest("--parse"),
              (QStringList{"a", "b"}));

    struct Row {
        QStringList args;
        // The two answers are separate: --character-test uses the test profile without being a
        // test run, while --note-test is both.
        bool test, profile;
    };
    const QList<Row> rows{
        {{"--demo"}, false, false},
        {{"--games-test"}, true, true},  // a test run even without its folder
        {{"--character-test", "x", "y"}, false, true},
        {{"--panel-snapshot"}, false, true},
        {{"--note-test"}, true, true},
    };
    for (const Row& row : rows) {
        LaunchArguments a(QStringList{"zinvo"} + row.args);
        EXPECT_EQ(a.isTestRun(), row.test) << row.args.join(' ').toStdString();
        EXPECT_EQ(a.usesTestProfile(), row.profile) << row.args.join(' ').toStdString();
    }
}
