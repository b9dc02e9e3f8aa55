#include "platform/Settings.h"

#include "platform/DataFile.h"

#include <QFile>
#include <QFileInfo>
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

std::unique_ptr<QSettings>& store() {
    static std::unique_ptr<QSettings> settings;
    if (!settings) {
        settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Zinvo",
                                               "zinvo");
        keepPrivate(settings->fileName());
    }
    return settings;
}

QSettings& s() {
    return *store();
}

}  // namespace

namespace Settings {

bool contains(const QString& key) {
    return s().contains(key);
}
void remove(const QString& key) {
    s().remove(key);
}

bool boolean(const QString& key, bool fallback) {
    QVariant v = s().value(key);
    return v.isValid() ? v.toBool() : fallback;
}

double number(const QString& key, double fallback) {
    bool ok = false;
    double d = s().value(key).toDouble(&ok);
    return ok ? d : fallback;
}

int integer(const QString& key, int fallback) {
    bool ok = false;
    int i = s().value(key).toInt(&ok);
    return ok ? i : fallback;
}

QString string(const QString& key, const QString& fallback) {
    QVariant v = s().value(key);
    return v.isValid() ? v.toString() : fallback;
}

std::optional<QString> optionalString(const QString& key) {
    QVariant v = s().value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QByteArray bytes(const QString& key) {
    return s().value(key).toByteArray();
}

std::optional<QDateTime> date(const QString& key) {
    QVariant v = s().value(key);
    if (!v.isValid()) return std::nullopt;
    QDateTime d = v.toDateTime();
    if (!d.isValid()) return std::nullopt;
    return d.toUTC();
}

void set(const QString& key, bool value) {
    s().setValue(key, value);
}
void set(const QString& key, double value) {
    s().setValue(key, value);
}
void set(const QString& key, int value) {
    s().setValue(key, value);
}
void set(const QString& key, const QString& value) {
    s().setValue(key, value);
}
void set(const QString& key, const char* value) {
    s().setValue(key, QString::fromUtf8(value));
}
void set(const QString& key, const QByteArray& value) {
    s().setValue(key, value);
}
void set(const QString& key, const QDateTime& value) {
    s().setValue(key, value.toUTC());
}

void sync() {
    s().sync();
}

void useFile(const QString& path) {
    keepPrivate(path);
    store() = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString filePath() {
    return s().fileName();
}

}  // namespace Settings
