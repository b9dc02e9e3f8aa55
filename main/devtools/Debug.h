#pragma once

#include <QString>

class QWidget;

// Developer snapshots: PNG pictures of what the program shows, taken at
// fixed moments while a snapshot folder is set.
namespace Debug {

// The folder given after "--snapshot"; empty in normal runs.
QString& snapshotDir();

// Saves pictures of an overlay window, while it is visible, 0.7, 1.6, 3,
// 4.2, 6 and 8 s later as "snap_<nn>_t<delay>.png"; nothing without a folder.
void scheduleSnapshots(QWidget* window);

// A picture of a panel's content; prints "panel snapshot yok: " and the path
// when there is none.
void saveContent(QWidget* window, const QString& path);

}  // namespace Debug
