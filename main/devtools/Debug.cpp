#include "devtools/Debug.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

int& counter() {
    static int value = 0;
    return value;
}

// The shortest decimal text with at least one digit after the point: 3.0, 4.2.
QString delayText(double seconds) {
    QString text = QString::number(seconds, 'g', 15);
    if (!text.contains('.')) text += ".0";
    return text;
}

QString rectText(const QRect& r) {
    return QString("(%1, %2, %3, %4)")
        .arg(delayText(r.x()), delayText(r.y()), delayText(r.width()), delayText(r.height()));
}

void save(QWidget* window, const QString& path) {
    const QSize size = window->size();
    if (size.isEmpty()) return;
    // One pixel per point on a mid grey, so transparent overlays stay visible.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.6, 0.6, 0.6));
    QPainter painter(&image);
    painter.drawPixmap(QRect(QPoint(0, 0), size), window->grab());
    painter.end();
    image.save(path, "PNG");
    logLine("snapshot " + path + " frame=" + rectText(window->geometry()));
}

}  // namespace

namespace Debug {

QString& snapshotDir() {
    static QString dir;
    return dir;
}

void scheduleSnapshots(QWidget* window) {
    if (snapshotDir().isEmpty() || !window) return;
    QPointer<QWidget> weak(window);
    for (double delay : {0.7, 1.6, 3.0, 4.2, 6.0, 8.0}) {
        wait(delay, [weak, delay] {
            // The folder is read when the capture fires, not when it was scheduled.
            if (!weak || !weak->isVisible() || snapshotDir().isEmpty()) return;
            const QString path = snapshotDir() + "/snap_" +
                                 QString::number(++counter()).rightJustified(2, '0') + "_t" +
                                 delayText(delay) + ".png";
            save(weak, path);
        });
    }
}

void saveContent(QWidget* window, const QString& path) {
    if (!window) {
        logLine("panel snapshot yok: " + path);
        return;
    }
    window->grab().save(path, "PNG");
    logLine("panel snapshot " + path + " size=(" + delayText(window->width()) + ", " +
            delayText(window->height()) + ")");
}

}  // namespace Debug
