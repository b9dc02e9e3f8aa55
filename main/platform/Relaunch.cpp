#include "platform/Relaunch.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QProcess>

namespace Relaunch {

void now() {
    // The waiting is done by a shell that gets the process id and the
    // program and its arguments as its own arguments, never as script text.
    const QString script =
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; shift; exec \"$@\"";
    QStringList args{"-c", script, "zinvo-relaunch",
                     QString::number(QCoreApplication::applicationPid()),
                     QCoreApplication::applicationFilePath()};
    args += QCoreApplication::arguments().mid(1);
    if (!QProcess::startDetached("/bin/sh", args)) logLine("relaunch failed");
    // A failed start still ends this instance, as the user asked for a restart.
    QCoreApplication::quit();
}

}  // namespace Relaunch
