/*
 * Collects the events of a time range from the calendar files below one folder. events() asks
 * access(), lists the files and passes the bytes of each to parse(), which leaves the reading to
 * the calendar module. The folder is resolved and the files are read anew at each call, so changes
 * to either show at the next one.
 */
#include "platform/ICalendarFolder.h"

#include "platform/CalendarModule.h"
#include "platform/Settings.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

ICalendarFolder::ICalendarFolder(QString folder) : folder_(std::move(folder)) {}

QString ICalendarFolder::folder() const {
    if (!folder_.isEmpty()) return folder_;
    const QString chosen = Settings::string(kSetting);
    // Trimming serves only this test: a blank setting counts as unset, while any other is used
    // with its spaces.
    if (!chosen.trimmed().isEmpty()) return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/calendars";
}

bool ICalendarFolder::access() {
    const QFileInfo info(folder());
    // For a folder, the execute permission is the right to enter it; without it the files could be
    // listed but not opened.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QList<CalendarEvent> ICalendarFolder::events(const QDateTime& from, const QDateTime& to) {
    if (!access()) return {};
    QStringList files;
    QDirIterator it(folder(), {"*.ics", "*.ICS"}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) files << it.next();
    // The iterator promises no order; sorting by path keeps the order of the results the same from
    // call to call.
    files.sort();
    QList<CalendarEvent> found;
    for (const QString& path : files) {
        QFile file(path);
        // A file that cannot be opened is left out, and the rest still count.
        if (file.open(QIODevice::ReadOnly)) found += parse(file.readAll(), from, to);
    }
    return found;
}

QList<CalendarEvent> ICalendarFolder::parse(const QByteArray& text, const QDateTime& from,
                                            const QDateTime& to) {
    const CalendarModule* module = CalendarModule::get();
    return module ? module->parse(text, from, to) : QList<CalendarEvent>();
}
