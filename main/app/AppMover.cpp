/*
 * Moves the program into ~/Applications when it was opened from somewhere temporary. offerIfNeeded
 * takes a snapshot of the process from current(), lets decide() turn it into an offer or none, and
 * asks the user. On a yes, install() ends the other instances and copies the files, then the copy
 * is started and this process quits. Whatever stops the move returns false, and the launch goes on
 * from where it is.
 */
#include "app/AppMover.h"

#include "app/Alert.h"
#include "platform/Lang.h"
#include "platform/ModuleLoader.h"
#include "platform/RunLoop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <unistd.h>
#include <algorithm>
#include <csignal>

namespace {

// mountinfo escapes spaces, tabs, newlines and backslashes as three octal digits.
QString unescape(const QByteArray& field) {
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        const QByteArray digits = field.mid(i + 1, 3);
        bool ok = false;
        const int c = digits.toInt(&ok, 8);
        // "My\040Disk" becomes "My Disk": octal 040 is 32, a space. Adding 3, with the loop's own
        // step, passes over all four characters. A backslash without three octal digits after it
        // is copied as it stands.
        if (field[i] == '\\' && digits.size() == 3 && ok) {
            out += char(c);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

bool inside(const QString& path, const QString& folder) {
    // The root needs its own case, since adding a slash to it would give "//". Elsewhere the added
    // slash keeps /media/usb2 from counting as inside /media/usb.
    if (folder == "/") return path.startsWith('/');
    return path == folder || path.startsWith(folder + "/");
}

bool isRunning(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // "pid (name) S ...": the state follows the last parenthesis.
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    // A zombie has ended but keeps its /proc entry until its parent collects it. Counted as
    // running, it would make install() wait out the whole grace period.
    return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}

QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

}  // namespace

namespace AppMover {

QList<Mount> parseMountInfo(const QByteArray& text) {
    QList<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root point options [optional...] - type source super
        const QList<QByteArray> f = line.split(' ');
        const int dash = int(f.indexOf("-"));
        // The dash must come after the six fixed fields and have a type and a source behind it.
        // The empty piece after the text's last newline is dropped here too.
        if (f.size() < 6 || dash < 6 || dash + 2 >= f.size()) continue;
        Mount m;
        m.point = unescape(f[4]);
        m.type = QString::fromUtf8(f[dash + 1]);
        m.source = unescape(f[dash + 2]);
        const auto options = f[5].split(',');
        const auto super = dash + 3 < f.size() ? f[dash + 3].split(',') : QList<QByteArray>{};
        // Either the mount's own options or those of the file system under it can make it
        // read-only.
        m.readOnly = options.contains("ro") || super.contains("ro");
        mounts << m;
    }
    return mounts;
}

// Mount points that contain the path are all prefixes of it, so the longest is the deepest: for
// /media/usb/zinvo, /media/usb wins over /. None when the list is empty.
std::optional<Mount> mountOf(const QString& path, const QList<Mount>& mounts) {
    std::optional<Mount> best;
    for (const Mount& m : mounts) {
        // A later mount on the same point hides the earlier one.
        if (inside(path, m.point) && (!best || m.point.size() >= best->point.size())) best = m;
    }
    return best;
}

bool isRemovableMount(const QString& point) {
    return point.startsWith("/media/") || point.startsWith("/run/media/");
}

std::optional<Offer> decide(const Situation& s) {
    const QString applications = s.home + "/Applications";
    QString origin;
    QString target;
    // Child processes inherit these variables, so a program started from some other application
    // image sees them as well. They count only if this executable lies inside the mounted folder.
    if (!s.image.isEmpty() && !s.imageDir.isEmpty() && inside(s.program, s.imageDir)) {
        // The image is what the user downloaded: that file is what moves.
        origin = s.image;
        // An image already under ~/Applications is left alone; one anywhere else gets the offer,
        // on a removable volume or not.
        if (inside(origin, applications)) return std::nullopt;
        target = applications + "/Zinvo.AppImage";
    } else {
        const auto mount = mountOf(s.program, s.mounts);
        if (!mount || !isRemovableMount(mount->point)) return std::nullopt;
        origin = s.program;
        target = applications + "/zinvo";
    }
    Offer offer{.source = origin, .target = target};
    // A bare program loads its modules from its own folder; an image holds them.
    if (origin == s.program) offer.companions = ModuleLoader::fileNames();
    // Only an opened disk image is unmounted, never a drive the user plugged in.
    if (const auto volume = mountOf(origin, s.mounts); volume && isRemovableMount(volume->point) &&
                                                       volume->readOnly &&
                                                       volume->source.startsWith("/dev/loop")) {
        offer.eject = volume;
    }
    return offer;
}

Situation current() {
    Situation s;
    // Canonical paths, so that they compare with the mount points and with each other. For a file
    // that does not exist the result is empty, and decide() then treats the image as absent.
    s.program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString image = qEnvironmentVariable("APPIMAGE");
    s.image = image.isEmpty() ? QString() : QFileInfo(image).canonicalFilePath();
    const QString dir = qEnvironmentVariable("APPDIR");
    s.imageDir = dir.isEmpty() ? QString() : QFileInfo(dir).canonicalFilePath();
    s.home = QDir::homePath();
    QFile info("/proc/self/mountinfo");
    // If the table cannot be read the list stays empty, and a bare program is offered nothing.
    if (info.open(QIODevice::ReadOnly)) s.mounts = parseMountInfo(info.readAll());
    return s;
}

QList<qint64> otherInstances() {
    QList<qint64> found;
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    const QString name = programName();
    const uid_t me = getuid();
    for (const QFileInfo& entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.fileName().toLongLong(&ok);
        // Names that are not numbers are not processes. This process must be left out, or
        // install() would end the very program doing the move.
        if (!ok || pid == QCoreApplication::applicationPid() || entry.ownerId() != me) continue;
        QString exe = QFile::symLinkTarget(entry.filePath() + "/exe");
        // The kernel adds this suffix once the executable's file has been removed or replaced;
        // without stripping it, such an instance would not match by name.
        exe.remove(" (deleted)");
        if (exe.isEmpty() || QFileInfo(exe).fileName() != name) continue;
        QFile environ(entry.filePath() + "/environ");
        if (!environ.open(QIODevice::ReadOnly)) continue;
        // The environment is a list of entries separated by zero bytes, compared whole: on
        // DISPLAY=:1, an instance started with DISPLAY=:0 is not listed.
        if (environ.readAll().split('\0').contains(display)) found << pid;
    }
    return found;
}

std::optional<QString> install(const Offer& offer, const QList<qint64>& others,
                               double graceSeconds) {
    // A polite request first; whoever is still there after the grace period is killed below,
    // before the files are replaced.
    for (qint64 pid : others) ::kill(pid_t(pid), SIGTERM);
    // Events keep flowing while the others quit.
    QDeadlineTimer deadline(qint64(graceSeconds * 1000));
    auto running = [&] {
        return std::any_of(others.begin(), others.end(), [](qint64 pid) { return isRunning(pid); });
    };
    while (running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    for (qint64 pid : others) {
        if (isRunning(pid)) ::kill(pid_t(pid), SIGKILL);
    }

    QFile old(offer.target);
    // QFile::copy refuses to overwrite, so an older copy has to leave first. If the trash will not
    // take it, nothing is copied.
    if (old.exists() && !old.moveToTrash()) return old.errorString();
    QDir().mkpath(QFileInfo(offer.target).absolutePath());
    QFile source(offer.source);
    if (!source.copy(offer.target)) return source.errorString();
    // The copy takes over the source's permissions, which may lack write or execute rights. The
    // owner needs both, to replace the file later and to start it now.
    QFile::setPermissions(offer.target, QFile::permissions(offer.target) | QFile::ReadOwner |
                                            QFile::WriteOwner | QFile::ExeOwner);
    const QDir from = QFileInfo(offer.source).dir();
    const QDir to = QFileInfo(offer.target).dir();
    for (const QString& name : offer.companions) {
        // A module that is not there is one the program does without.
        if (!from.exists(name)) continue;
        QFile::remove(to.filePath(name));  // an older copy's
        QFile companion(from.filePath(name));
        if (!companion.copy(to.filePath(name))) return companion.errorString();
    }
    return std::nullopt;
}

bool offerIfNeeded() {
    const auto offer = decide(current());
    if (!offer) return false;

    const int chosen = Alert::run(
        {.message = T("Zinvo'yu Uygulamalar klasörüne taşıyalım mı?"),
         .informative = T("Şu an indirilen diskten açıldı. Taşınınca Mac her açıldığında hazır "
                          "olur ve güncellemeler sorunsuz çalışır."),
         .buttons = {T("Taşı ve aç"), T("Şimdilik buradan aç")}});
    // Only the first button, index 0, agrees to the move.
    if (chosen != 0) return false;

    if (const auto error = install(*offer, otherInstances())) {
        Alert::run(
            {.message = T("Zinvo taşınamadı"),
             .informative = T("Finder'da Zinvo'yu Uygulamalar klasörüne sürükleyip oradan aç.")});
        return false;
    }

    // Started outside the volume, so that nothing keeps it busy, and without
    // the old image's variables.
    QProcess copy;
    copy.setProgram(offer->target);
    copy.setWorkingDirectory(QDir::homePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"APPIMAGE", "APPDIR", "ARGV0", "OWD"}) env.remove(name);
    copy.setProcessEnvironment(env);
    copy.startDetached();
    // The mount point and device go in as arguments $0 and $1, so spaces in them need no quoting
    // inside the script. The device is tried when unmounting by mount point fails.
    if (offer->eject) {
        // The old instance must be gone before the volume can go.
        QProcess::startDetached(
            "/bin/sh",
            {"-c",
             "sleep 3; gio mount -u \"$0\" >/dev/null 2>&1 || "
             "udisksctl unmount --no-user-interaction -b \"$1\" >/dev/null 2>&1",
             offer->eject->point, offer->eject->source},
            QDir::homePath());
    }
    // Posted to the event loop, because quit() has no effect before the loop is running.
    wait(0, [] { QApplication::quit(); });
    return true;
}

}  // namespace AppMover
