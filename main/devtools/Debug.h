#pragma once

#include <QString>

#include <optional>

class QImage;
class QRectF;
class QWidget;
class StageWindow;

// Developer snapshots: PNG pictures of what the program shows, taken at
// fixed moments while a snapshot folder is set.
namespace Debug {

// The folder given after "--snapshot" (Snapshots::folder(), which the features
// read); empty in normal runs.
QString& snapshotDir();
// The pictures taken so far: a service of the program.
struct Snapshots {
    int taken = 0;
};

// Saves pictures of a stage window, while it is visible, 0.7, 1.6, 3, 4.2,
// 6 and 8 s later as "snap_<nn>_t<delay>.png", numbered across windows in
// the order taken; nothing without a folder.
void scheduleSnapshots(StageWindow* window);

// A picture of a stage window drawn from its layer tree as it is seen now
// (animations in flight included), one pixel per point on a mid grey.
// Prints "snapshot <path> frame=<frame> level=<level>" once the file is
// written, "snapshot failed <path>: <reason>" when it is not. True when written.
bool save(StageWindow* window, const QString& path);

// A rectangle as "(x, y, width, height)", each number in its shortest form.
QString rectText(const QRectF& rect);

// Tests: numbering starts again at 1.
void resetCounterForTesting();

// A picture of a panel's content. Prints "panel snapshot <path> size=<size>"
// once the file is written, "panel snapshot failed <path>: <reason>" when it
// is not, and "panel snapshot yok: <path>" when there is no panel.
void saveContent(QWidget* window, const QString& path);

// Writes a widget's picture as a PNG file; the reason when it could not.
std::optional<QString> writePicture(QWidget* widget, const QString& path);
// Writes an image as a PNG file, replacing any file there only once the
// whole picture is written; the reason when it could not.
std::optional<QString> writePng(const QImage& image, const QString& path);

}  // namespace Debug
