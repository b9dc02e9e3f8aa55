#include "platform/DataFile.h"

#include "platform/Log.h"
#include "platform/OnDisk.h"
#include "platform/RunLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace DataFile {

namespace {

constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kFolderMode = S_IRWXU;

bool writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// How long a failed write waits before it is tried again (a full disk, a
// folder made read-only): long enough not to spin, short enough that a freed
// disk soon holds everything again.
constexpr double kRetrySeconds = 5;

void reportOnMain(const QString& path, bool failed);

void answerOnMain(std::function<void(bool)> done, bool ok) {
    if (!done) return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
    }
}

class Writer {
  public:
    using Job = std::function<bool()>;

    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void queue(const QString& path, Job job) {
        std::lock_guard lock(mutex_);
        // The newest data goes after whatever was handed over before it: a
        // record that something was seen never lands before the thing itself.
        if (pending_.contains(path)) std::erase(order_, path);
        order_.push_back(path);
        pending_.insert(path, std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    bool flush() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return order_.empty() && !busy_; });
        return failed_.isEmpty();
    }

    void retryFailed() {
        QList<std::pair<QString, Job>> again;
        {
            std::lock_guard lock(mutex_);
            for (const QString& path : failedOrder_) {
                if (!pending_.contains(path) && failed_.contains(path))
                    again.append({path, failed_.value(path)});
            }
        }
        for (auto& [path, job] : again) queue(path, std::move(job));
    }

    QStringList failing() {
        std::lock_guard lock(mutex_);
        return failedOrder_;
    }

    void whenWritten(const QStringList& paths, std::function<void(bool)> done) {
        std::lock_guard lock(mutex_);
        Waiter waiter{.paths = {}, .done = std::move(done)};
        for (const QString& path : paths) {
            if (pending_.contains(path) || (busy_ && busyPath_ == path)) waiter.paths.insert(path);
        }
        if (!waiter.paths.isEmpty()) {
            waiters_.push_back(std::move(waiter));
            return;
        }
        // Nothing on its way: what is there is what was last tried.
        bool ok = true;
        for (const QString& path : paths) ok = ok && !failed_.contains(path);
        answerOnMain(std::move(waiter.done), ok);
    }

  private:
    struct Waiter {
        QSet<QString> paths;  // still to be tried
        std::function<void(bool)> done;
        bool ok = true;
    };

    // Called with the lock held, after the write of `path` was tried.
    void answerWaiters(const QString& path, bool ok) {
        // A newer write of the path handed over meanwhile holds the change too:
        // the waiter waits for that one.
        if (pending_.contains(path)) return;
        for (Waiter& waiter : waiters_) {
            if (waiter.paths.remove(path) > 0) waiter.ok = waiter.ok && ok;
        }
        std::erase_if(waiters_, [](Waiter& waiter) {
            if (!waiter.paths.isEmpty()) return false;
            answerOnMain(std::move(waiter.done), waiter.ok);
            return true;
        });
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !order_.empty(); });
            if (order_.empty()) return;  // asked to stop, and nothing is left
            const QString path = order_.front();
            order_.pop_front();
            Job job = pending_.take(path);
            busy_ = true;
            busyPath_ = path;
            lock.unlock();
            const bool ok = job();
            lock.lock();
            busy_ = false;
            answerWaiters(path, ok);
            if (!ok && !pending_.contains(path)) {
                // Kept until it is written: the change still lives in memory.
                if (!failed_.contains(path)) failedOrder_.append(path);
                failed_.insert(path, std::move(job));
                reportOnMain(path, true);
            } else if (ok && failed_.remove(path) > 0) {
                failedOrder_.removeAll(path);
                if (failed_.isEmpty()) reportOnMain(path, false);
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<QString> order_;
    QHash<QString, Job> pending_;
    QHash<QString, Job> failed_;
    QStringList failedOrder_;
    std::vector<Waiter> waiters_;
    QString busyPath_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

// On the main thread: tells app once when writes start failing and once when
// they are all on the disk again, and keeps retrying in between.
void reportOnMain(const QString& path, bool failed) {
    auto report = [path, failed] {
        static bool told = false;
        static bool retryDue = false;
        if (failed) {
            logLine("DATA write failed " + QFileInfo(path).fileName());
            if (!retryDue) {
                retryDue = true;
                RunLoop::wait(kRetrySeconds, [] {
                    retryDue = false;
                    writer().retryFailed();
                });
            }
        } else {
            logLine("DATA writes on disk again");
        }
        if (told == failed) return;
        told = failed;
        if (failures()) failures()(path, failed);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        QMetaObject::invokeMethod(app, report, Qt::QueuedConnection);
    }
}

}  // namespace

std::function<void(const QString&, bool)>& failures() {
    static std::function<void(const QString&, bool)> hook;
    return hook;
}

void writeSoon(const QString& path, QByteArray data) {
    writer().queue(path, [path, data = std::move(data)] { return write(path, data); });
}

void writeSoonBy(const QString& path, std::function<bool()> job) {
    writer().queue(path, std::move(job));
}

bool flush() {
    return writer().flush();
}

void retryFailed() {
    writer().retryFailed();
}

QStringList failing() {
    return writer().failing();
}

void whenWritten(const QStringList& paths, std::function<void(bool)> done) {
    if (!QCoreApplication::instance()) {
        // No main loop to answer on (a run that only prints): the writes are
        // waited for here.
        flush();
        const QStringList failed = failing();
        done(std::none_of(paths.begin(), paths.end(),
                          [&](const QString& path) { return failed.contains(path); }));
        return;
    }
    writer().whenWritten(paths, std::move(done));
}

bool makeFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (!isFolder(name)) {
        QDir().mkpath(path);
        if (!isFolder(name)) return false;
    }
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    if ((st.st_mode & 07777) != kFolderMode) ::chmod(name.constData(), kFolderMode);
    return true;
}

bool write(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    if (!makeFolder(info.absolutePath())) return false;
    const QByteArray target = QFile::encodeName(path);
    // rename() cannot replace a folder; keep it rather than lose what is in it.
    if (isFolder(target) && !keepAside(path)) return false;

    QByteArray temp = target + ".XXXXXX";
    // mkstemp creates the file 0600 whatever the umask, before a byte is written.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, kFileMode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Readers see the old file or the new one, never half of it.
    // Without a previous copy (a file system without hard links) the write still goes.
    if (ok) keepPrevious(path);
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    return syncFolder(info.absolutePath());
}

QString previousPath(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return info.dir().filePath(info.completeBaseName() + ".previous" + suffix);
}

bool keepPrevious(const QString& path) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray previous = QFile::encodeName(previousPath(path));
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // A link, not a copy: the old file stays whole under the second name,
    // and the rename that follows only takes the first name away from it.
    if (::unlink(previous.constData()) != 0 && errno != ENOENT) return false;
    return ::link(target.constData(), previous.constData()) == 0;
}

bool syncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::optional<QByteArray> read(const QString& path) {
    flush();  // a write still on its way is read as written
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        if (fd >= 0) ::close(fd);
        struct stat lst {};
        // ELOOP: a symlink; anything else that is not a regular file goes too.
        if (::lstat(name.constData(), &lst) == 0 && !S_ISREG(lst.st_mode)) {
            const auto kept = keepAside(path);
            logLine("DATA not a file " + QFileInfo(path).fileName() +
                    (kept ? " kept as " + QFileInfo(*kept).fileName() : " left in place"));
        }
        return std::nullopt;
    }
    if ((st.st_mode & 07777) != kFileMode && st.st_uid == ::geteuid()) ::fchmod(fd, kFileMode);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray data;
    data.reserve(qsizetype(st.st_size) + 1);  // a store's file runs to megabytes
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

namespace {

struct DamageReports {
    std::function<void(const Recovery&)> hook;
    QList<Recovery> waiting;
};

DamageReports& damageReports() {
    static DamageReports reports;
    return reports;
}

}  // namespace

void setDamageHook(std::function<void(const Recovery&)> hook) {
    DamageReports& reports = damageReports();
    reports.hook = std::move(hook);
    if (!reports.hook) return;
    for (const Recovery& recovery : std::exchange(reports.waiting, {})) reports.hook(recovery);
}

void reportDamage(const Recovery& recovery) {
    logLine("DATA damaged " + QFileInfo(recovery.path).fileName() +
            (recovery.fromPrevious ? " read from its previous copy" : " not recovered") +
            (recovery.keptAs ? " kept as " + QFileInfo(*recovery.keptAs).fileName() : QString()));
    DamageReports& reports = damageReports();
    if (reports.hook) {
        reports.hook(recovery);
    } else {
        reports.waiting.append(recovery);
    }
}

std::optional<QByteArray> readRecovering(const QString& path,
                                         const std::function<bool(const QByteArray&)>& readable) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    flush();  // a write still on its way is there, and is checked like any other
    if (::lstat(name.constData(), &st) != 0) return std::nullopt;  // nothing there yet
    // Anything but a regular file is moved aside by the read itself.
    auto data = read(path);
    if (data && readable(*data)) return data;
    Recovery recovery{.path = path};
    if (::lstat(name.constData(), &st) == 0) recovery.keptAs = keepAside(path);
    const QString previous = previousPath(path);
    auto copy = read(previous);
    if (copy && !readable(*copy)) copy.reset();
    // The copy goes back under the name, and stays the previous copy too.
    if (copy && ::lstat(name.constData(), &st) != 0) {
        recovery.fromPrevious =
            ::link(QFile::encodeName(previous).constData(), name.constData()) == 0 ||
            write(path, *copy);
    }
    reportDamage(recovery);
    if (recovery.fromPrevious) return copy;
    return std::nullopt;
}

std::optional<QString> keepAside(const QString& path) {
    flush();
    const QFileInfo info(path);
    const QString stamp = RunLoop::now().toUTC().toString("yyyyMMdd-HHmmss");
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    for (int n = 1; n < 100; ++n) {
        const QString kept =
            info.dir().filePath(info.completeBaseName() + ".damaged-" + stamp +
                                (n > 1 ? QString("-%1").arg(n) : QString()) + suffix);
        struct stat st {};
        if (::lstat(QFile::encodeName(kept).constData(), &st) == 0) continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) ==
            0) {
            return kept;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool remove(const QString& path) {
    flush();  // a write still on its way must not bring the file back
    const QByteArray name = QFile::encodeName(path);
    // What is deleted goes with its previous copy.
    ::unlink(QFile::encodeName(previousPath(path)).constData());
    if (::unlink(name.constData()) == 0 || errno == ENOENT) return true;
    // A folder in the file's place is not ours to delete.
    return isFolder(name) && keepAside(path).has_value();
}

}  // namespace DataFile
