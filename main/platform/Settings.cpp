#include "platform/Settings.h"

#include "platform/DataFile.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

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

// QSettings writes the whole file, flushed to the disk, on the first turn of
// the event loop after any change; a burst of changes (the partner's events
// arriving one per turn) would flush it for each. Changes are written at
// most every half second instead, and always when the store goes.
constexpr int kWriteDelayMs = 500;

class Settle : public QObject {
  public:
    explicit Settle(QSettings* settings) : QObject(settings), settings_(settings) {
        timer_.setSingleShot(true);
        timer_.setInterval(kWriteDelayMs);
        QObject::connect(&timer_, &QTimer::timeout, settings_, [this] { settings_->sync(); });
        settings->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return false;
        if (!timer_.isActive()) timer_.start();
        return true;
    }

  private:
    QSettings* settings_;
    QTimer timer_;
};

std::unique_ptr<QSettings> make(std::unique_ptr<QSettings> settings) {
    new Settle(settings.get());
    return settings;
}

std::unique_ptr<QSettings>& store() {
    static std::unique_ptr<QSettings> settings;
    if (!settings) {
        settings = make(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                    "Zinvo", "zinvo"));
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
    store() = make(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QString filePath() {
    return s().fileName();
}

}  // namespace Settings
