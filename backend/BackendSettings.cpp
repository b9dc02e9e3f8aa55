/*
 * Turns the command-line arguments into settings, or into a message and no settings. parse() first
 * collects names and values without judging them, picks out the data folder and the --config file,
 * and then sends three sources through apply() in turn: DIR/backend.ini, the config file, the
 * command line. apply() writes straight into the settings, so a later source overrides an earlier
 * one and an option nobody gives keeps its default. Rules that span several options are checked
 * last, once all sources are in.
 */
#include "BackendSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

bool parseListen(const QString& text, BackendSettings& settings) {
    QString host = text;
    QString port;
    if (text.startsWith('[')) {  // [::1]:8741
        // For "[::1]:8741" `close` is 4: the host is the 3 characters from index 1, "::1", and the
        // port is what follows index 5, "8741".
        const int close = text.indexOf(']');
        if (close < 0) return false;
        host = text.mid(1, close - 1);
        if (text.mid(close + 1).startsWith(':')) port = text.mid(close + 2);
    } else if (text.count(':') == 1) {
        host = text.section(':', 0, 0);
        port = text.section(':', 1);
    } else if (!text.contains('.') && !text.contains(':')) {
        // Text with neither dot nor colon is a port. So "localhost:8741" is accepted, but
        // "localhost" alone gets here and fails as a number.
        host.clear();
        port = text;
    }
    if (!host.isEmpty()) {
        // setAddress() reads numeric addresses and resolves no names, so this one name is
        // translated by hand.
        if (host == "localhost") host = "127.0.0.1";
        QHostAddress address;
        if (!address.setAddress(host)) return false;
        settings.host = address;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // The bound must come before the narrowing to quint16: 65536 would wrap to 0, which asks
        // for any free port. A given 0 passes on purpose.
        if (!ok || value > 65535) return false;
        settings.port = quint16(value);
    }
    return true;
}

// Leaves `*out` untouched on failure. Text that is no number or overflows an int fails as well,
// through `ok`.
bool positive(const QString& text, int* out, bool allowZero) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || (!allowZero && value == 0)) return false;
    *out = value;
    return true;
}

// One option, from the command line or the ini file; false with a message
// when its value is unusable.
bool apply(BackendSettings& s, const QString& name, const QString& value, QString* error) {
    // Returns false so that `check || bad()` writes the message only when the check fails and
    // still gives the right result.
    auto bad = [&] {
        *error = QStringLiteral("bad value for --%1: %2").arg(name, value);
        return false;
    };
    if (name == "listen") return parseListen(value, s) || bad();
    if (name == "data") {
        // Stored before it is checked, as are several values below. That does no harm, since
        // parse() drops the whole settings object when this returns false.
        s.dataDir = value;
        return !value.isEmpty() || bad();
    }
    if (name == "key") {
        s.publishableKey = value;
        return !value.isEmpty() || bad();
    }
    if (name == "token-lifetime") return positive(value, &s.accessTokenSeconds, false) || bad();
    // The only number here that may be 0; the other counts and the sizes must be above it.
    if (name == "invite-lifetime") return positive(value, &s.inviteSeconds, true) || bad();
    const struct {
        const char* name;
        QString* value;
    } files[] = {{"update-feed", &s.updateFeedFile},
                 {"tls-cert", &s.tlsCert},
                 {"tls-key", &s.tlsKey},
                 {"backup", &s.backupFile},
                 {"restore", &s.restoreFile}};
    for (const auto& file : files) {
        if (name != QLatin1String(file.name)) continue;
        *file.value = value;
        // An empty update-feed is allowed and means no feed, so `--update-feed=` on the command
        // line can switch off one set in a file. The other paths must not be empty.
        return name == "update-feed" || !value.isEmpty() || bad();
    }
    if (name == "insecure-http") {
        s.insecureHttp = value == "on";
        return value == "on" || value == "off" || bad();
    }
    // A new count needs its row here and, to be read from a file too, its name in kIniOptions.
    const struct {
        const char* name;
        int* value;
    } counts[] = {
        {"socket-idle", &s.socketIdleSeconds},
        {"join-within", &s.joinWithinSeconds},
        {"sockets-per-address", &s.socketsPerAddress},
        {"connections-per-address", &s.connectionsPerAddress},
        {"head-timeout-ms", &s.headTimeoutMs},
        {"idle-timeout-ms", &s.idleTimeoutMs},
        {"failed-joins-per-minute", &s.failedJoinsPerMinute},
        {"failed-joins-per-address", &s.failedJoinsPerAddress},
        {"signups-per-minute", &s.signupsPerMinute},
        {"drawings-per-minute", &s.drawingsPerMinute},
    };
    for (const auto& count : counts) {
        if (name == QLatin1String(count.name)) return positive(value, count.value, false) || bad();
    }
    const struct {
        const char* name;
        qint64* value;
    } sizes[] = {{"upload-limit", &s.uploadLimitBytes}, {"storage-quota", &s.storageQuotaBytes}};
    for (const auto& size : sizes) {
        if (name != QLatin1String(size.name)) continue;
        bool ok = false;
        // Plain bytes without a unit: "15728640" is taken, "15MB" does not parse and is refused.
        const qint64 bytes = value.toLongLong(&ok);
        if (!ok || bytes <= 0) return bad();
        *size.value = bytes;
        return true;
    }
    if (name == "test-clock") {
        s.testClock = value == "on";
        return value == "on" || value == "off" || bad();
    }
    if (name == "sync") {
        // Tested before the assignment, which would otherwise read a misspelt "full" as normal.
        if (value != "full" && value != "normal") return bad();
        s.syncFull = value == "full";
        return true;
    }
    *error = QStringLiteral("unknown option --%1").arg(name);
    return false;
}

// Options that take no value on the command line.
const QStringList kFlags{"insecure-http"};

// What backend.ini may set: everything but the folder itself, the test clock,
// a backup and a restore.
const QStringList kIniOptions{"listen",
                              "tls-cert",
                              "tls-key",
                              "insecure-http",
                              "key",
                              "token-lifetime",
                              "invite-lifetime",
                              "update-feed",
                              "socket-idle",
                              "join-within",
                              "sockets-per-address",
                              "connections-per-address",
                              "head-timeout-ms",
                              "idle-timeout-ms",
                              "failed-joins-per-minute",
                              "failed-joins-per-address",
                              "signups-per-minute",
                              "drawings-per-minute",
                              "upload-limit",
                              "storage-quota",
                              "sync"};

// Walks the list of allowed names, not the file's own keys: a key outside the list, such as
// test-clock, is passed over without a message, and the order of lines in the file does not
// matter. Stops at the first bad value.
bool applyFile(BackendSettings& settings, const QString& path, QString* error) {
    QSettings file(path, QSettings::IniFormat);
    for (const QString& name : kIniOptions) {
        if (!file.contains(name)) continue;
        if (!apply(settings, name, file.value(name).toString(), error)) return false;
    }
    return true;
}

}  // namespace

// The defaults named in this text are not tied to the fields that hold them, so a changed default
// must be changed here as well.
QString BackendSettings::usage() {
    return QStringLiteral(
        "usage: zinvo-backend --data DIR [options]\n"
        "  --listen HOST:PORT          address to listen on (default 127.0.0.1:8741; port 0 picks "
        "one)\n"
        "  --data DIR                  folder for the database, objects and the signing secret\n"
        "  --tls-cert FILE             serve HTTPS and WSS with this PEM certificate chain;\n"
        "                              SIGHUP reads it and --tls-key again\n"
        "  --tls-key FILE              the certificate's PEM private key\n"
        "  --insecure-http             allow plain HTTP on an address other than loopback\n"
        "  --backup FILE               write a consistent copy of the database to FILE and exit;\n"
        "                              safe while a server runs on the same folder\n"
        "  --restore FILE              put the copy FILE in place of the database and exit;\n"
        "                              the server must be stopped, the clients stay paired\n"
        "  --key KEY                   publishable key clients send as \"apikey\"\n"
        "  --token-lifetime SECONDS    access-token lifetime (default 3600)\n"
        "  --invite-lifetime SECONDS   invite-code lifetime (default 86400)\n"
        "  --update-feed FILE          JSON document served at /mac/version.json\n"
        "  --socket-idle SECONDS       close realtime sockets silent this long (default 60)\n"
        "  --join-within SECONDS       close realtime sockets without a channel this long (default "
        "10)\n"
        "  --sockets-per-address N     realtime sockets open at once from one address (default "
        "32)\n"
        "  --connections-per-address N HTTP connections open at once from one address (default "
        "32)\n"
        "  --head-timeout-ms MS        close a connection whose request head takes longer (default "
        "10000)\n"
        "  --idle-timeout-ms MS        close an idle or stalled HTTP connection (default 60000)\n"
        "  --failed-joins-per-minute N failed pairing attempts allowed per user (default 5)\n"
        "  --failed-joins-per-address N  ... and per address (default 10)\n"
        "  --signups-per-minute N      sign-ups allowed per address (default 30)\n"
        "  --drawings-per-minute N     character drawings allowed per user (default 10)\n"
        "  --upload-limit BYTES        largest accepted request body (default 15 MB)\n"
        "  --storage-quota BYTES       what a pair's waiting attachments may hold (default 200 "
        "MB)\n"
        "  --sync normal|full          full: also survive a power cut, one fsync per commit\n"
        "                              (default normal: survives a killed server)\n"
        "  --config FILE               key=value lines like DIR/backend.ini, read after it\n"
        "Options may also be given as key=value lines in DIR/backend.ini.\n");
}

std::optional<BackendSettings> BackendSettings::parse(const QStringList& args, QString* error) {
    QList<QPair<QString, QString>> given;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (!arg.startsWith("--")) {
            *error = QStringLiteral("unexpected argument: %1").arg(arg);
            return std::nullopt;
        }
        arg = arg.mid(2);
        QString value;
        // Split at the first '=', so a value may contain more of them: "--key=a=b" gives "key" and
        // "a=b". Tested before the flags, which lets "--insecure-http=off" override a file that
        // says on.
        if (const int eq = arg.indexOf('='); eq >= 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        } else if (kFlags.contains(arg)) {
            value = QStringLiteral("on");
        } else if (i + 1 < args.size()) {
            // Steps past the next argument and takes it as it stands, even when it starts with
            // "--".
            value = args.at(++i);
        } else {
            *error = QStringLiteral("--%1 needs a value").arg(arg);
            return std::nullopt;
        }
        given.append({arg, value});
    }

    BackendSettings settings;
    QString config;
    // A pass of its own, because the data folder tells where backend.ini is, and that file must be
    // applied before the rest of the command line. When either option is repeated, the last one
    // counts.
    for (const auto& [name, value] : given) {
        if (name == "data") settings.dataDir = value;
        if (name == "config") config = value;
    }
    if (settings.dataDir.isEmpty()) {
        *error = QStringLiteral("--data DIR is required");
        return std::nullopt;
    }
    // The data folder's file, then the named one (an installation keeps its
    // settings apart from its data), then the command line.
    const QString ini = QDir(settings.dataDir).filePath("backend.ini");
    // This file is optional: without it the defaults simply stay.
    if (QFile::exists(ini) && !applyFile(settings, ini, error)) return std::nullopt;
    if (!config.isEmpty()) {
        // A file named outright must exist. QSettings treats a missing file as one without keys,
        // so a mistyped path would otherwise go unnoticed.
        if (!QFileInfo(config).isFile() || !QFileInfo(config).isReadable()) {
            *error = QStringLiteral("cannot read --config %1").arg(config);
            return std::nullopt;
        }
        if (!applyFile(settings, config, error)) return std::nullopt;
    }
    for (const auto& [name, value] : given) {
        // Handled above and unknown to apply(), which would refuse it.
        if (name == "config") continue;
        if (!apply(settings, name, value, error)) return std::nullopt;
    }
    // True when exactly one of the two is set. Checked after all sources, so the certificate may
    // come from a file and the key from the command line.
    if (settings.tlsCert.isEmpty() != settings.tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return std::nullopt;
    }
    // Tokens and the partners' moments would cross the network readable.
    if (settings.backupFile.isEmpty() && settings.restoreFile.isEmpty() && !settings.secure() &&
        !settings.insecureHttp && !settings.host.isLoopback()) {
        *error = QStringLiteral(
                     "refusing plain HTTP on %1, which is not loopback: give --tls-cert and "
                     "--tls-key, or --insecure-http")
                     .arg(settings.host.toString());
        return std::nullopt;
    }
    return settings;
}
