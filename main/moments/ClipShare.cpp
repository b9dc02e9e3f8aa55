/*
 * Turns clipboard content into a SharedItem and sends it to the partner. `read` picks one form of
 * the content, `sentText` derives the words that travel, and `image` derives the picture for the
 * flight. `sendCurrentClipboard` ties them together, and stops with a toast before anything is
 * stored if there is no item or no partner to reach.
 */
#include "moments/ClipShare.h"

#include "cloud/CoupleCloud.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "notes/SharedDrawer.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/OutsideImage.h"
#include "platform/RunLoop.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Toast.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

std::optional<SharedItem> ClipShare::readClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return std::nullopt;
    return read(*data);
}

std::optional<SharedItem> ClipShare::read(const QMimeData& data) {
    SharedItem item{.sent = true, .date = RunLoop::now()};
    // The first local file decides and later ones are ignored. A picture file that cannot be
    // decoded is treated like any other file and goes by its path. Addresses that are not local
    // are skipped here and can still go as text below.
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (OutsideImage::isImageFile(path)) {
            // Decoded at thumbnail size: a huge photo never sits whole in memory.
            if (auto photo = OutsideImage::fromFile(path, kThumbnailSide)) {
                item.image = thumbnail(*photo);
                return item;
            }
        }
        item.text = path;
        item.fileName = QFileInfo(path).fileName();
        return item;
    }
    // Programs often offer a rendered picture beside copied text; the text wins then, so the
    // picture is tried only when there is none.
    if (!data.hasText()) {
        if (auto photo = OutsideImage::fromMime(data, kThumbnailSide)) {
            item.image = thumbnail(*photo);
            return item;
        }
    }
    const QString text = data.text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    item.text = text;
    return item;
}

std::optional<QByteArray> ClipShare::thumbnail(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const double w = image.width(), h = image.height();
    // The cap of 1.0 keeps small pictures from being enlarged. 1440 x 720 gives k = 0.25 and 360 x
    // 180. For 5760 x 8 the height would be 0.5, so the lower bound of 1 keeps the size valid.
    const double k = std::min(kThumbnailSide / std::max(w, h), 1.0);
    const QSize size(int(std::max(k * w, 1.0)), int(std::max(k * h, 1.0)));
    const QImage scaled = image.size() == size
                              ? image
                              : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

QImage ClipShare::image(const SharedItem& item, double size) {
    if (item.image) {
        if (auto photo = OutsideImage::fromData(*item.image))
            return HandoffSession::polaroid(*photo, size);
    }
    // `read` sets fileName only for files, and text is then the path; plain text has no fileName
    // and falls through to the cards. A size of 54 asks for an icon of 108 pixels a side.
    if (item.fileName && item.text) {
        const QIcon icon = QFileIconProvider().icon(QFileInfo(*item.text));
        const int side = int(2 * size);
        const QImage image = icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
        if (!image.isNull()) return image;
        return HandoffSession::card("doc.on.clipboard", size);
    }
    return HandoffSession::card(item.link() ? "link" : "paperplane.fill", size);
}

QString ClipShare::sentText(const SharedItem& item) {
    return item.text ? *item.text : T("📷 Fotoğraf");
}

void ClipShare::sendCurrentClipboard() {
    const Screen screen = Geo::cursorScreen();
    const QPointF p = Screens::cursor();
    const std::optional<SharedItem> item = readClipboard();
    if (!item) {
        Toast::show(T("Panonda gönderilecek bir şey yok"), QPointF(p.x(), p.y() + 20), screen);
        return;
    }
    // Without a pair the clip could reach nobody: nothing is kept as sent.
    const SendOutcome outcome = CoupleCloud::shared().sendOutcome();
    if (!outcome.reachesPartner()) {
        Toast::show(outcome.toast(QString()), QPointF(p.x(), p.y() + 20), screen);
        return;
    }
    SharedDrawer::shared().add(*item);
    // Only this text goes into the event. For a picture it is the label, while the thumbnail stays
    // in the drawer's item.
    Outbox::shared().send(CoupleCloud::shared(),
                          OutItem{.kind = EventKind::clip, .text = sentText(*item)});
    StampBook::shared().count("shares");
    Portal::send(image(*item, 54), p, Screens::qtScreen(screen),
                 outcome.toast(T("Panondaki ona gitti ✈️")));
}
