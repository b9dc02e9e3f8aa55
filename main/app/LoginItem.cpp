#include "app/LoginItem.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Desktop entries quote an Exec path that holds spaces or specials.
QString execPath(const QString& program) {
    static const QString specials = " \t\n\"'\\><~|&;$*?#()`";
    for (QChar c : program) {
        if (specials.contains(c)) {
            QString quoted = program;
            quoted.replace("\\", "\\\\")
                .replace("\"", "\\\"")
                .replace("`", "\\`")
                .replace("$", "\\$");
            return "\"" + quoted + "\"";
        }
    }
    return program;
}

QStringList entryLines() {
    QFile file(LoginItem::entryPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n');
}

}  // namespace

namespace LoginItem {

QString entryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/autostart/zinvo.desktop";
}

QString entryText(const QString& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zinvo\n"
           "Exec=" +
           execPath(program) +
           "\n"
           "Icon=zinvo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

QString program() {
    // An application image runs from a mount that is gone after it quits.
    const QString image = qEnvironmentVariable("APPIMAGE");
    if (!image.isEmpty() && QFileInfo(image).isFile()) return image;
    return QCoreApplication::applicationFilePath();
}

bool enabled() {
    if (!QFileInfo(entryPath()).isFile()) return false;
    for (const QString& line : entryLines()) {
        const QString l = line.trimmed();
        if (l == "Hidden=true" || l == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

std::optional<QString> set(bool on) {
    const QString path = entryPath();
    if (!on) {
        QFile file(path);
        if (!file.exists() || file.remove()) return std::nullopt;
        return file.errorString();
    }
    // A folder that cannot be made shows up as the file's own error below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(entryText(program()).toUtf8());
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

void enableOnFirstLaunch() {
    if (!Settings::boolean("loginItemTried")) {
        // Set first, so that a failed registration is not retried.
        Settings::set("loginItemTried", true);
        set(true);
        return;
    }
    if (enabled() && !entryLines().contains("Exec=" + execPath(program()))) set(true);
}

}  // namespace LoginItem
