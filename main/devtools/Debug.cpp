/*
 * Takes PNG pictures of stage windows and panels and logs how each went. scheduleSnapshots() sets
 * timers that call save(), which draws the layer tree into an image; saveContent() grabs a widget
 * through writePicture() instead. Both paths end in writePng(), which returns a reason on failure
 * and nullopt on success. The picture counter is a service shared by the windows.
 */
#include "devtools/Debug.h"

#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Snapshots.h"
#include "stage/StageWindow.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

namespace {

// Returned by reference, so that the increment and the reset act on the service's own number.
int& counter() {
    return Services::get<Debug::Snapshots>().taken;
}

// The shortest decimal text with at least one digit after the point: 3.0, 4.2.
QString decimal(double value) {
    // 17 significant digits are enough to read any double back unchanged, so this is the fallback
    // for the search below.
    QString text = QString::number(value, 'g', 17);
    // Shortest form that reads back the same.
    for (int precision = 1; precision <= 17; ++precision) {
        // For 4.2, one digit gives "4", which reads back differently; two give "4.2", and the
        // search stops.
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // The 'g' format may pick an exponent: 100 at one digit is "1e+02", which reads back equal and
    // is rewritten here as "100.0".
    if (text.contains('e')) text = QString::number(value, 'f', 1);
    if (!text.contains('.')) text += ".0";
    return text;
}

QString rectText(const QRectF& r) {
    return QString("(%1, %2, %3, %4)")
        .arg(decimal(r.x()), decimal(r.y()), decimal(r.width()), decimal(r.height()));
}

}  // namespace

namespace Debug {

QString rectText(const QRectF& rect) {
    // The leading :: reaches the file's own helper; without it this function would call itself.
    return ::rectText(rect);
}

QString& snapshotDir() {
    // Qualified from the global scope because Debug has a Snapshots of its own, which would be
    // found first.
    return ::Snapshots::folder();
}

void scheduleSnapshots(StageWindow* window) {
    if (snapshotDir().isEmpty() || !window) return;
    // The window may be destroyed before a timer fires, up to 8 s later; the guarded pointer then
    // reads as null.
    QPointer<StageWindow> weak(window);
    for (double delay : {0.7, 1.6, 3.0, 4.2, 6.0, 8.0}) {
        wait(delay, [weak, delay] {
            // The folder is read when the capture fires, not when it was scheduled.
            if (!weak || !weak->isVisible() || snapshotDir().isEmpty()) return;
            // Counted up before use, so the first picture is "snap_01_t0.7.png". The number is
            // taken before saving, so a failed save uses it up too.
            const QString path = snapshotDir() + "/snap_" +
                                 QString::number(++counter()).rightJustified(2, '0') + "_t" +
                                 decimal(delay) + ".png";
            save(weak, path);
        });
    }
}

void resetCounterForTesting() {
    counter() = 0;
}

bool save(StageWindow* window, const QString& path) {
    const QRectF frame = window->frame();
    const QSize size(int(frame.width()), int(frame.height()));
    // The conversion to int drops fractions, so a frame less than one point wide or high ends here
    // as empty.
    if (size.isEmpty()) return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    // Drawn from the layer tree, so that no compositor is needed; the grey
    // keeps transparent parts visible.
    image.fill(QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    QPainter painter(&image);
    LayerRenderer::render(*window->root(), painter, size.height(), LayerClock::shared().time());
    // Painting has to be finished before the image is written out below.
    painter.end();

    // A picture that did not reach the disk must not be reported as saved.
    if (const auto reason = writePng(image, path)) {
        logLine("snapshot failed " + path + ": " + *reason);
        return false;
    }
    logLine("snapshot " + path + " frame=" + rectText(frame) +
            " level=" + QString::number(window->level()));
    return true;
}

void saveContent(QWidget* window, const QString& path) {
    if (!window) {
        logLine("panel snapshot yok: " + path);
        return;
    }
    if (const auto reason = writePicture(window, path)) {
        logLine("panel snapshot failed " + path + ": " + *reason);
        return;
    }
    logLine("panel snapshot " + path + " size=(" + decimal(window->width()) + ", " +
            decimal(window->height()) + ")");
}

std::optional<QString> writePicture(QWidget* widget, const QString& path) {
    if (!widget) return QString("no window");
    const QPixmap picture = widget->grab();
    if (picture.isNull()) return QString("nothing to draw");
    return writePng(picture.toImage(), path);
}

std::optional<QString> writePng(const QImage& image, const QString& path) {
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves an existing picture untouched.
    QSaveFile file(path);
    // The format is named because the writer is given a device, not a file name with a suffix.
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (!writer.write(image)) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace Debug
