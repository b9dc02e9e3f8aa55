#include "platform/DataFile.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

class Writer {
  public:
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void queue(const QString& path, QByteArray data) {
        std::lock_guard lock(mutex_);
        if (!pending_.contains(path)) order_.push_back(path);
        pending_.insert(path, std::move(data));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return order_.empty() && !busy_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !order_.empty(); });
            if (order_.empty()) return;  // asked to stop, and nothing is left
            const QString path = order_.front();
            order_.pop_front();
            const QByteArray data = pending_.take(path);
            busy_ = true;
            lock.unlock();
            write(path, data);
            lock.lock();
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<QString> order_;
    QHash<QString, QByteArray> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

}  // namespace

void writeSoon(const QString& path, QByteArray data) {
    writer().queue(path, std::move(data));
}

void flush() {
    writer().flush();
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
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temp.constData());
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
    if (::unlink(name.constData()) == 0 || errno == ENOENT) return true;
    // A folder in the file's place is not ours to delete.
    return isFolder(name) && keepAside(path).has_value();
}

}  // namespace DataFile
