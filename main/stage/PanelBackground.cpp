#include "stage/PanelBackground.h"

#include "platform/Services.h"
#include "stage/Palette.h"
#include "stage/PanelArt.h"

#include <QList>
#include <QPainter>

PanelBackground::PanelBackground(bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelBackground::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

namespace {

struct Prepared {
    QSize pixels;
    bool dark;
    QImage image;
};

// The few sizes in use (the pairing window, the home panel, a page), newest first.
struct PreparedList {
    QList<Prepared> list;
};

QList<Prepared>& preparedList() {
    return Services::get<PreparedList>().list;
}

const QImage& preparedImage(const QSize& pixels, double scale, bool dark) {
    QList<Prepared>& list = preparedList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].pixels == pixels && list[i].dark == dark &&
            list[i].image.devicePixelRatio() == scale) {
            list.move(i, 0);
            return list.front().image;
        }
    }
    QImage image;
    // The veil goes straight onto the processed photograph: no second full-size image.
    if (auto photo = PanelArt::image(dark, pixels); photo && photo->size() == pixels) {
        image = std::move(*photo);
        QPainter(&image).fillRect(image.rect(), Palette::veil().resolve(dark));
    } else {
        // Without the photograph: the plain colour, no veil.
        image = QImage(pixels, QImage::Format_RGB32);
        image.fill(Palette::background().resolve(dark));
    }
    image.setDevicePixelRatio(scale);
    list.prepend(Prepared{pixels, dark, std::move(image)});
    while (list.size() > 4) list.removeLast();
    return list.front().image;
}

}  // namespace

void PanelBackground::prepare(const QSize& size, double scale, bool dark) {
    preparedImage((QSizeF(size) * scale).toSize(), scale, dark);
}

void PanelBackground::paint(QPainter& painter, const QRectF& rect, bool dark) {
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * scale).toSize();
    if (pixels.isEmpty()) return;
    // One pixel for one pixel: a copy, with no scaling on any repaint.
    painter.drawImage(rect.topLeft(), preparedImage(pixels, scale, dark));
}

void PanelBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), dark_);
}

Services::Maker PanelBackground::prepared() {
    return Services::maker<PreparedList>([] { return new PreparedList; });
}
