// zinvo-backend: the local backend server. Prints the address it listens on
// as its first line, shuts down cleanly on SIGTERM or SIGINT, and reads its
// certificate again on SIGHUP.
#include "BackendServer.h"
#include "BackendSettings.h"
#include "DatabaseBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const char byte = char(number);
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Everything the server writes (database, objects, secret) is for its
    // owner only.
    ::umask(077);
    // Qt's own poll loop instead of glib's, whose socket-notifier bookkeeping
    // grows with every open connection and halved the insert rate under load.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    if (args.contains("--help") || args.contains("-h")) {
        out << BackendSettings::usage();
        return 0;
    }
    QString error;
    const auto settings = BackendSettings::parse(args, &error);
    if (!settings) {
        err << "zinvo-backend: " << error << "\n" << BackendSettings::usage();
        return 2;
    }
    if (!settings->backupFile.isEmpty()) {
        const QString database = QDir(settings->dataDir).filePath("backend.sqlite");
        if (!DatabaseBackup::write(database, settings->backupFile, &error)) {
            err << "zinvo-backend: " << error << "\n";
            return 1;
        }
        out << "zinvo-backend: database copied to " << settings->backupFile << "\n";
        return 0;
    }
    if (!settings->restoreFile.isEmpty()) {
        if (!DatabaseBackup::restore(settings->dataDir, settings->restoreFile, &error)) {
            err << "zinvo-backend: " << error << "\n";
            return 1;
        }
        out << "zinvo-backend: database restored from " << settings->restoreFile << "\n";
        return 0;
    }

    // Signals arrive through a socket pair, so the quit runs on the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return 1;
    BackendServer server(*settings);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(signalPipe[0], &byte, 1);
        if (byte != SIGHUP) return app.quit();
        QString problem;
        if (server.reloadCertificate(&problem))
            err << "zinvo-backend: certificate reloaded\n";
        else
            err << "zinvo-backend: certificate not reloaded: " << problem << "\n";
        err.flush();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (!server.start(&error)) {
        err << "zinvo-backend: " << error << "\n";
        return 1;
    }
    out << "zinvo-backend listening on " << server.address() << "\n";
    out.flush();

    const int code = app.exec();
    server.stop();
    err << "zinvo-backend stopped\n";
    return code;
}
