#include "app/AppDelegate.h"
#include "app/DefaultsMigration.h"
#include "app/LaunchProbes.h"
#include "app/LayerWiring.h"
#include "platform/CaretRest.h"
#include "platform/PaintThreads.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    // The overlays rely on X11 input shapes and stacking: run as an X11 client.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");

    DefaultsMigration::run();
    // The probes print and end before a display is needed.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (LaunchProbes::run(LaunchArguments(arguments))) return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName("Zinvo");
    // A tray application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    LayerWiring::connect();
    CaretRest caretRest;
    PaintThreads::limit();

    AppDelegate delegate(QApplication::arguments());
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
