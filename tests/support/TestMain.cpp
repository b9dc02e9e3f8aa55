#include "app/Composition.h"
#include "platform/CalendarModule.h"
#include "platform/DataFile.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/SoundModule.h"
#include "stage/StageWindow.h"
#include "support/TestEnv.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Every test starts with a fresh set of services, each made on its first use
// (a test plants its files before a store reads them), and no stage window left on
// screen (a toast whose virtual seconds never ran out), as it would in a
// process of its own: a whole test executable then runs like ctest runs it.
class FreshServices : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        Services::reset();
        for (StageWindow* window : StageWindow::live()) window->dismiss();
        // Files written in the background are on disk before the next test plants its own.
        DataFile::flush();
        // The windows that went leave focus and state changes queued: taken
        // now, not in the next test, where they would close its home window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

}  // namespace

int main(int argc, char** argv) {
    TestEnv::prepare(argc, argv);
    QApplication app(argc, argv);
    // The modules are linked in: the tests check them without their files.
    SoundModule::use(zinvo_sound_module());
    CalendarModule::use(zinvo_calendar_module());
    Services::offer(Composition::makers());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshServices);
    const int failed = RUN_ALL_TESTS();
    // Without exec() nothing quits: what the waits still hold goes while the
    // application can still take its windows down, and the services it needs.
    RunLoop::dropPending();
    Services::reset();
    TestEnv::finish();
    return failed;
}
