#include "platform/Settings.h"

#include "platform/DataFile.h"
#include "platform/OnDisk.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The settings hold the partner's name and words: the folder is kept 0700 and
// the file 0600. The file is made before the first write, as Qt's rewrites
// keep the mode of the file they replace.
void keepPrivate(const QString& path) {
    DataFile::makeFolder(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & 07777) != (S_IRUSR | S_IWUSR) && st.st_uid == ::geteuid()) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    }
    ::close(fd);
}

// The values live in memory; the file is only read at load and written by
// the data writer. Every turn of the event loop that changed something hands
// a snapshot of the values to the writer, which serialises it on its thread
// (QSettings' own INI form, into a fresh file) and renames that over the old
// one, keeping the previous copy: a change is on the disk a moment after the
// turn that made it, a burst of changes in one turn is one write, the main
// loop never waits on the disk, and a full disk keeps the change in memory
// while the writer retries.
using Values = QMap<QString, QVariant>;

bool writeSnapshot(const QString& path, const Values& values) {
    const QString temp = path + ".writing";
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    keepPrivate(temp);
    {
        QSettings out(temp, QSettings::IniFormat);
        out.clear();
        for (auto it = values.begin(); it != values.end(); ++it) out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError) {
            ::unlink(tempName.constData());
            return false;
        }
    }
    const int fd = ::open(tempName.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (synced) DataFile::keepPrevious(path);
    if (!synced || ::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    return DataFile::syncFolder(QFileInfo(path).absolutePath());
}

// A file cut short ends inside a line: everything the writer puts there ends
// with a line break. Only a file with a previous copy is one the writer put
// there; one edited by hand may end without a break and is read as it is.
bool looksWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return true;
    file.seek(file.size() - 1);
    char last = 0;
    return file.getChar(&last) && last == '\n';
}

bool readable(const QString& path) {
    const QSettings probe(path, QSettings::IniFormat);
    return probe.status() == QSettings::NoError;
}

// A damaged file is kept aside and its previous copy read in its place.
void recoverIfDamaged(const QString& path) {
    if (!QFileInfo(path).isFile()) return;
    const QString previous = DataFile::previousPath(path);
    const bool hasCopy = QFileInfo(previous).isFile();
    if (readable(path) && (!hasCopy || looksWhole(path))) return;
    DataFile::Recovery recovery{.path = path};
    const bool copyReadable = hasCopy && readable(previous) && looksWhole(previous);
    recovery.keptAs = DataFile::keepAside(path);
    if (copyReadable && recovery.keptAs) {
        recovery.fromPrevious = ::link(QFile::encodeName(previous).constData(),
                                       QFile::encodeName(path).constData()) == 0;
    }
    DataFile::reportDamage(recovery);
}

void writeDue();

struct Store {
    QString path;
    Values values;
    bool due = false;     // changed since the last snapshot
    bool posted = false;  // the end of this turn will take one

    // What changed after the last turn (services going at the end of the
    // run) is written before the settings go; the writer outlives them.
    ~Store() {
        if (!due) return;
        writeNow();
        DataFile::flush();
    }

    // Reading makes nothing: a run that only prints leaves no folder behind.
    void load() {
        if (QFileInfo::exists(path)) keepPrivate(path);
        recoverIfDamaged(path);
        const QSettings file(path, QSettings::IniFormat);
        for (const QString& key : file.allKeys()) values.insert(key, file.value(key));
    }

    // The snapshot is taken once, when the turn that changed something ends.
    // Before the application exists (the migration at launch) only a sync
    // writes; the first change after it posts again.
    void changed() {
        due = true;
        if (posted) return;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            posted = true;
            QMetaObject::invokeMethod(app, &writeDue, Qt::QueuedConnection);
        }
    }

    void writeNow() {
        due = false;
        DataFile::writeSoonBy(
            path, [path = path, values = values] { return writeSnapshot(path, values); });
    }
};

std::unique_ptr<Store>& store() {
    static std::unique_ptr<Store> instance;
    if (!instance) {
        // The writer outlives the settings, which hand it their last write.
        DataFile::flush();
        instance = std::make_unique<Store>();
        instance->path =
            QSettings(QSettings::IniFormat, QSettings::UserScope, "Zinvo", "zinvo").fileName();
        instance->load();
    }
    return instance;
}

Store& s() {
    return *store();
}

void writeDue() {
    s().posted = false;
    if (s().due) s().writeNow();
}

QVariant value(const QString& key) {
    return s().values.value(key);
}

void put(const QString& key, const QVariant& v) {
    Store& st = s();
    auto found = st.values.find(key);
    if (found != st.values.end() && *found == v && found->typeId() == v.typeId()) return;
    st.values.insert(key, v);
    st.changed();
}

}  // namespace

namespace Settings {

bool contains(const QString& key) {
    return s().values.contains(key);
}

void remove(const QString& key) {
    // As QSettings does: the key and every key below it.
    const QString below = key + "/";
    const qsizetype removed = s().values.removeIf(
        [&](const auto& entry) { return entry.key() == key || entry.key().startsWith(below); });
    if (removed > 0) s().changed();
}

void clear() {
    s().values.clear();
    s().changed();
}

QStringList keys() {
    return s().values.keys();
}

QVariant raw(const QString& key) {
    return value(key);
}

void setRaw(const QString& key, const QVariant& v) {
    put(key, v);
}

bool boolean(const QString& key, bool fallback) {
    QVariant v = value(key);
    return v.isValid() ? v.toBool() : fallback;
}

double number(const QString& key, double fallback) {
    bool ok = false;
    double d = value(key).toDouble(&ok);
    return ok ? d : fallback;
}

int integer(const QString& key, int fallback) {
    bool ok = false;
    int i = value(key).toInt(&ok);
    return ok ? i : fallback;
}

QString string(const QString& key, const QString& fallback) {
    QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

std::optional<QString> optionalString(const QString& key) {
    QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QByteArray bytes(const QString& key) {
    return value(key).toByteArray();
}

std::optional<QDateTime> date(const QString& key) {
    QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    QDateTime d = v.toDateTime();
    if (!d.isValid()) return std::nullopt;
    return d.toUTC();
}

void set(const QString& key, bool value) {
    put(key, value);
}
void set(const QString& key, double value) {
    put(key, value);
}
void set(const QString& key, int value) {
    put(key, value);
}
void set(const QString& key, const QString& value) {
    put(key, value);
}
void set(const QString& key, const char* value) {
    put(key, QString::fromUtf8(value));
}
void set(const QString& key, const QByteArray& value) {
    put(key, value);
}
void set(const QString& key, const QDateTime& value) {
    put(key, value.toUTC());
}

bool sync() {
    if (s().due) s().writeNow();
    return DataFile::flush();
}

void whenSaved(std::function<void(bool)> done, const QStringList& alsoFiles) {
    if (s().due) s().writeNow();
    DataFile::whenWritten(QStringList{s().path} + alsoFiles, std::move(done));
}

void useFile(const QString& path) {
    DataFile::flush();
    if (s().due) s().writeNow();
    auto fresh = std::make_unique<Store>();
    fresh->path = path;
    fresh->load();
    store() = std::move(fresh);
}

QString filePath() {
    return s().path;
}

}  // namespace Settings
