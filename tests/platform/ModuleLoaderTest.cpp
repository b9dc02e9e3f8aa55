/*
 * Tests how the sound and calendar modules are found, loaded and done without. A load takes a
 * folder and gives an interface to call, or null on failure; loading from the same folder again
 * gives the same pointer, and a failure is reported once. The fixture instead takes out the
 * modules that the platform classes use throughout the process, and restores the linked-in ones so
 * that later tests still find them.
 */
#include "platform/AudioPlayer.h"
#include "platform/AudioRecorder.h"
#include "platform/CalendarModule.h"
#include "platform/ICalendarFolder.h"
#include "platform/Microphone.h"
#include "platform/ModuleLoader.h"
#include "platform/SoundModule.h"
#include "platform/SoundPlayer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Where the program finds its modules: beside build/main/zinvo.
const QString kBesideTheProgram = QStringLiteral(ZINVO_BUILD_DIR "/main");

// One event on 5 January 2026 at 18:00 UTC, inside the window from the 1st to the 8th that the
// tests ask for.
const QByteArray kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:walk\r\nSUMMARY:Walk\r\n"
    "DTSTART:20260105T180000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Midnight in UTC, so the windows do not shift with the machine's time zone.
QDateTime utc(int day) {
    return QDateTime(QDate(2026, 1, day), QTime(0, 0), Qt::UTC);
}

// The test program links the modules in; these tests take them out and put
// them back.
class WithoutLinkedModules : public ::testing::Test {
  protected:
    WithoutLinkedModules() {
        SoundModule::use(nullptr);
        CalendarModule::use(nullptr);
        Microphone::use(nullptr);
    }
    // Runs even when a test body returned early at a failed ASSERT, so the next test has its
    // modules back.
    ~WithoutLinkedModules() override {
        SoundModule::use(zinvo_sound_module());
        CalendarModule::use(zinvo_calendar_module());
        Microphone::use(nullptr);
    }
};

}  // namespace

TEST(ModuleLoader, LoadsTheModuleFilesBesideTheProgramAndUsesWhatTheyHandOut) {
    const CalendarModule* calendar = CalendarModule::load(kBesideTheProgram);
    ASSERT_TRUE(calendar);
    EXPECT_NE(calendar, zinvo_calendar_module()) << "the file's, not the linked-in one";
    EXPECT_EQ(CalendarModule::load(kBesideTheProgram), calendar) << "loaded once";
    const QList<CalendarEvent> events = calendar->parse(kCalendar, utc(1), utc(8));
    // Stops at a wrong count, because reading events[0] from an empty list is out of range.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, "Walk");
    EXPECT_EQ(events[0].start, QDateTime(QDate(2026, 1, 5), QTime(18, 0), Qt::UTC));

    const SoundModule* sound = SoundModule::load(kBesideTheProgram);
    ASSERT_TRUE(sound);
    EXPECT_NE(sound, zinvo_sound_module());
    std::unique_ptr<AudioPlayer> player = sound->player();
    ASSERT_TRUE(player);
    // The file and the socket below do not exist, so the expected answers are the same with or
    // without a sound device.
    EXPECT_FALSE(player->play("/nonexistent/voice.m4a"));
    EXPECT_TRUE(sound->recorder());
    EXPECT_FALSE(sound->microphone("unix:/nonexistent/native")->inUse());
}

// What the modules hold stays out of the program's own start.
TEST(ModuleLoader, TheProgramDoesNotLinkTheModulesLibraries) {
    // ldd also lists indirect dependencies, so a library pulled in through another one counts.
    // Libraries opened at run time do not appear.
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(ZINVO_BUILD_DIR "/main/zinvo")});
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
    // An empty or failed listing would lack the unwanted libraries too, and the loop below would
    // pass for nothing.
    ASSERT_TRUE(linked.contains("libQt6Core")) << linked.toStdString();
    for (const char* library : {"libQt6Multimedia", "libpulse", "libical", "libsndfile"})
        EXPECT_FALSE(linked.contains(library)) << library;
}

// A build or a copied program has its modules beside it; an installed one
// finds them in their own folder relative to it, wherever the tree lies.
TEST(ModuleLoader, LooksBesideTheProgramThenWhereAnInstallationPutsThem) {
    QTemporaryDir tree;
    const QString bin = tree.filePath("usr/bin");
    QDir().mkpath(bin);
    // Nothing lies in bin, so the installed place is chosen. usr/lib was never created: the answer
    // is worked out from the program's path, and the part between usr/lib and /zinvo is left open.
    const QString installed = ModuleLoader::folder(bin);
    EXPECT_TRUE(installed.startsWith(tree.filePath("usr/lib"))) << installed.toStdString();
    EXPECT_TRUE(installed.endsWith("/zinvo")) << installed.toStdString();

    for (const QString& name : ModuleLoader::fileNames()) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir beside;
        // The temporary QFile closes at the end of the statement and leaves an empty file. One
        // such file is enough to choose this folder, whatever it contains.
        QFile(beside.filePath(name)).open(QIODevice::WriteOnly);
        EXPECT_EQ(ModuleLoader::folder(beside.path()), beside.path());
    }
    EXPECT_EQ(ModuleLoader::folder(kBesideTheProgram), kBesideTheProgram);
}

TEST(ModuleLoader, ReportsAModuleItCannotLoadOnceAndGivesNothing) {
    // A new folder, so no earlier test has used up its one report.
    QTemporaryDir folder;
    {
        // A file of the module's name that is no library.
        QFile broken(folder.filePath("zinvo_calendar.so"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The scope ends after this write, which flushes and closes the file before the loader
        // looks at it.
        broken.write("not a library");
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SoundModule::load(folder.path()));
    EXPECT_FALSE(CalendarModule::load(folder.path()));
    const QString first = QString::fromStdString(testing::internal::GetCapturedStdout());
    // Sound has no file here at all while calendar has a broken one; both failures give the same
    // message.
    EXPECT_TRUE(first.contains("Module zinvo_sound could not be loaded")) << first.toStdString();
    EXPECT_TRUE(first.contains("Module zinvo_calendar could not be loaded")) << first.toStdString();

    testing::internal::CaptureStdout();
    EXPECT_FALSE(SoundModule::load(folder.path()));
    EXPECT_FALSE(CalendarModule::load(folder.path()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The test program's own folder holds no modules: every feature goes on as
// it does without a sound device or a calendar.
TEST_F(WithoutLinkedModules, FeaturesGoOnWithoutTheirModule) {
    // Output is captured only to keep it out of the test log; it is dropped at the end unchecked.
    testing::internal::CaptureStdout();
    // A sound from the source tree, not a made-up path, so that a failed play speaks for the
    // missing module.
    const QString wav = TestEnv::sourceDir() + "/resources/Sounds/Pop.wav";

    EXPECT_FALSE(AudioPlayer::make()->play(wav));
    std::unique_ptr<AudioRecorder> recorder = AudioRecorder::make();
    EXPECT_FALSE(recorder->inputAvailable());
    EXPECT_FALSE(recorder->start("take.m4a", 10));
    EXPECT_FALSE(Microphone::current().inUse());
    std::shared_ptr<SoundPlay> pop = SoundPlayer::make("Pop");
    ASSERT_TRUE(pop);
    pop->start(1);
    // Without a module the caller still gets an object, and it counts as finished right after its
    // start, so waiting for its end cannot hang.
    EXPECT_TRUE(pop->finished());
    EXPECT_TRUE(ICalendarFolder::parse(kCalendar, utc(1), utc(8)).isEmpty());
    testing::internal::GetCapturedStdout();
}
