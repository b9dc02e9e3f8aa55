/*
 * Checks where voice notes are kept, which file names are accepted, and how lengths are shown and
 * received. The first two tests go through the real folder under Storage: they save, look up and
 * remove notes there, and plant a file beside the folder to see that no name reaches it. The last
 * two are tables of numbers with the results expected of them.
 */
#include "platform/Storage.h"
#include "platform/VoiceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

TEST(VoiceFiles, StoresEachNoteUnderANewNameInTheProfilesFolder) {
    for (const QString& prefix : {QString(), QString("test.")}) {
        Storage::Scope scope(prefix);
        const QString folder = VoiceFiles::folder();
        EXPECT_EQ(folder, Storage::folder() + "/" + prefix + "voices");
        // Qt writes permissions as hex digits, one for each class: 0x0070 is the group and 0x0007
        // everyone else, so both must have no bits set.
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "private to its owner";

        const auto first = VoiceFiles::save("audio one");
        const auto second = VoiceFiles::save("audio two");
        ASSERT_TRUE(first && second);
        EXPECT_NE(*first, *second);
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.m4a$")
                        .match(*first)
                        .hasMatch())
            << first->toStdString();
        QFile f(*VoiceFiles::url(*first));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "audio one");

        VoiceFiles::remove(*first);
        EXPECT_FALSE(QFile::exists(folder + "/" + *first));
        EXPECT_TRUE(QFile::exists(folder + "/" + *second));
        VoiceFiles::remove(*first);        // gone already: no error
        VoiceFiles::remove(std::nullopt);  // no name: nothing
        VoiceFiles::remove(*second);
    }
}

TEST(VoiceFiles, ANameThatIsNotOneOfOursNeverLeadsOutOfTheFolder) {
    // This file lies one level above the voices folder, just where "../keep.m4a" would lead if the
    // name were joined to the folder unchecked.
    QFile outside(Storage::folder() + "/keep.m4a");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    // The last two look harmless but miss the shape save() gives: one has no groups, the other has
    // five of the wrong length.
    for (const QString& name : {QString("../keep.m4a"), QString("/etc/passwd"), QString(""),
                                QString("keep.m4a"), QString("0-0-0-0-0.m4a")}) {
        EXPECT_EQ(VoiceFiles::url(name), std::nullopt) << name.toStdString();
        VoiceFiles::remove(name);
    }
    EXPECT_TRUE(outside.exists());
}

TEST(VoiceFiles, LabelsAreMinutesAndTwoDigitSeconds) {
    struct Row {
        double seconds;
        const char* label;
    } rows[] = {
        {0, "0:00"},    {5.4, "0:05"},     {29.5, "0:30"},
        {59.5, "1:00"}, {75, "1:15"},      {600, "10:00"},
        {-3, "0:00"},   {1e300, "999:59"}, {std::numeric_limits<double>::quiet_NaN(), "0:00"}};
    // Seconds are rounded before they are split into minutes, so 59.5 becomes 60 and shows as
    // 1:00, not 0:60. Negative and NaN lengths show as zero, and huge ones stop at 999:59.
    for (const Row& r : rows) EXPECT_EQ(VoiceFiles::label(r.seconds), r.label) << r.seconds;
}

TEST(VoiceFiles, ThePartnersSecondsAreClampedOnReceipt) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::optional<double> seconds;
        double taken;
    } rows[] = {
        {"absent", std::nullopt, 0}, {"ordinary", 12.5, 12.5},
        {"negative", -1, 0},         {"an hour at most", 7200, 3600},
        {"huge", 1e308, 3600},       {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinite", inf, 0},
    };
    // 1e308 is finite and is cut to 3600, while infinity counts as no length and gives 0, so a
    // plain clamp would not pass.
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(VoiceFiles::receivedSeconds(r.seconds), r.taken) << r.name;
}
