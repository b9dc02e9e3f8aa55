#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// The ways a data file is found damaged or tampered with, for tables that
// check a loader survives each of them.
namespace DamagedFiles {

enum class Damage { truncated, invalid, wrongType, symlink, fifo, directory, looseMode };

struct Case {
    const char* name;
    Damage damage;
    bool keepsData;  // a loader still reads what the file holds
};

inline const Case kCases[] = {
    {"truncated", Damage::truncated, false},
    {"invalid", Damage::invalid, false},
    {"wrong type", Damage::wrongType, false},
    {"symlink out", Damage::symlink, false},
    {"FIFO", Damage::fifo, false},
    {"directory", Damage::directory, false},
    {"loose mode", Damage::looseMode, true},
};

// The file outside the data folder a planted symlink points at.
inline QString outsideFile() {
    return QDir::tempPath() + "/zinvo-outside-" + QString::number(::getpid());
}
inline const QByteArray kOutsideText = "not yours";

inline int mode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_mode & 07777;
}

inline bool isRegular(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes the damage at `path`; `valid` is what an intact file holds.
inline void plant(const QString& path, Damage damage, const QByteArray& valid) {
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    QDir(path).removeRecursively();
    auto put = [&](const QByteArray& data, int fileMode) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        f.close();
        ::chmod(name.constData(), mode_t(fileMode));
    };
    switch (damage) {
        case Damage::truncated:
            put(valid.left(valid.size() / 2), 0600);
            break;
        case Damage::invalid:
            put(QByteArray("\x00\xff garbage {", 12), 0600);
            break;
        case Damage::wrongType:
            put(R"({"unexpected": 12})", 0600);
            break;
        case Damage::looseMode:
            put(valid, 0644);
            break;
        case Damage::symlink: {
            QFile outside(outsideFile());
            outside.open(QIODevice::WriteOnly);
            outside.write(kOutsideText);
            outside.close();
            if (::symlink(QFile::encodeName(outsideFile()).constData(), name.constData()) != 0) {
                qWarning("could not make the link %s", name.constData());
            }
            break;
        }
        case Damage::fifo:
            ::mkfifo(name.constData(), 0600);
            break;
        case Damage::directory:
            QDir().mkpath(path + "/inside");
            break;
    }
}

// The names beside `path` its loader moved it aside to.
inline QStringList keptAside(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.completeBaseName() + ".damaged-*"},
                                QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Removes what a case left behind.
inline void clear(const QString& path) {
    for (const QString& name : keptAside(path)) {
        const QString kept = QFileInfo(path).dir().filePath(name);
        if (!QFile::remove(kept)) QDir(kept).removeRecursively();
    }
    ::unlink(QFile::encodeName(path).constData());
    QDir(path).removeRecursively();
    QFile::remove(outsideFile());
}

}  // namespace DamagedFiles
