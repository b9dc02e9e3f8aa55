#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/DefaultsMigration.h"
#include "app/LaunchProbes.h"
#include "platform/CaretRest.h"
#include "platform/EmojiFont.h"
#include "platform/PaintThreads.h"
#include "platform/QtTranslations.h"
#include "platform/QuitSignals.h"
#include "platform/Storage.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>

int main(int argc, char** argv) {
    // Frames are painted on the paint thread and their images freed on this
    // one: with one heap for every thread, memory either frees serves both,
    // instead of each thread's heap keeping its own free pages. Pictures of a
    // quarter megabyte and more (poses, panel photographs and their working
    // copies) get pages of their own, which go back when they are freed
    // instead of leaving holes in the heap.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The overlays rely on X11 input shapes and stacking: run as an X11 client.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

    // The probes print and end before a display is needed, and leave no
    // files behind: the settings migration waits until the program runs.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchArguments launch(arguments);
    if (LaunchProbes::run(launch)) return 0;
    DefaultsMigration::run();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Zinvo");
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // A logout's SIGTERM ends the run like the menu's Quit does.
    QuitSignals::install([] { QApplication::quit(); });
    QtTranslations::install();
    EmojiFont::preferColourForProgram();
    CaretRest caretRest;
    PaintThreads::limit();

    // Test runs keep their settings apart from the user's; the stores read
    // theirs as the composition makes them.
    if (launch.usesTestProfile()) Storage::prefix() = "test.";
    // Every service, for the whole run: made before the shell uses any, gone
    // after it.
    Composition composition;
    AppDelegate delegate(QApplication::arguments());
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int code = app.exec();
    // Whatever the last turns changed is on the disk before the services go.
    QuitSignals::flushAll();
    return code;
}
