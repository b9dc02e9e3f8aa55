#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Offers to move a program started from a removable volume or from a mounted
// application image into ~/Applications, starts the copy and quits; true
// when the launch must stop because the program is being moved.
namespace AppMover {

inline constexpr double kQuitGraceSeconds = 5;

struct Mount {
    QString point;
    QString source;  // the device or what the file system names
    QString type;
    bool readOnly = false;
};

// The mount table of /proc/self/mountinfo text.
QList<Mount> parseMountInfo(const QByteArray& text);
// The mount that holds `path`: the longest mount point that contains it.
std::optional<Mount> mountOf(const QString& path, const QList<Mount>& mounts);
// Mount points where removable drives and opened disk images appear.
bool isRemovableMount(const QString& point);

struct Situation {
    QString program;   // the running executable, symbolic links resolved
    QString image;     // $APPIMAGE: the application image file it runs from
    QString imageDir;  // $APPDIR: where that image is mounted
    QString home;
    QList<Mount> mounts;
};

struct Offer {
    QString source;  // copied as it is
    QString target;  // in ~/Applications
    // A disk image to unmount afterwards: its mount point and device.
    std::optional<Mount> eject{};
    // Files beside the source that go beside the target: a bare program's modules.
    QStringList companions{};
};

// What this run is offered, or none.
std::optional<Offer> decide(const Situation& situation);
Situation current();

bool offerIfNeeded();

// Ends the other instances of this program on this display (`others`),
// moves an older copy at the target to the trash and copies the source
// there; the reason in words on failure.
std::optional<QString> install(const Offer& offer, const QList<qint64>& others,
                               double graceSeconds = kQuitGraceSeconds);
// This user's other processes of this program on this display.
QList<qint64> otherInstances();

}  // namespace AppMover
