#pragma once

#include "notes/SharedItem.h"

#include <QImage>

#include <optional>

class QMimeData;

// Sends the partner what is on the clipboard. Only text travels: a picture
// is announced by a label and a file by its path; both stay on this computer.
// There is no cool-down: every press sends.
class ClipShare {
  public:
    static constexpr int kThumbnailSide = 360;

    // A sent item for the clipboard's content, or none when there is nothing to send.
    static std::optional<SharedItem> readClipboard();
    // The same for any clipboard-like data: the first file (a picture file as
    // its thumbnail, another as its path), else a picture unless text is
    // there as well, else the trimmed text.
    static std::optional<SharedItem> read(const QMimeData& data);
    // PNG bytes of the picture with its longer side at most 360 pixels.
    static std::optional<QByteArray> thumbnail(const QImage& image);
    // The picture that flies for an item: a polaroid, a file's icon, or a card.
    static QImage image(const SharedItem& item, double size);
    // The text the partner receives for an item.
    static QString sentText(const SharedItem& item);
    // Reads, keeps in the drawer, records in the history of sent items
    // (which hands it to the cloud client), counts a share and flies it away.
    static void sendCurrentClipboard();
};
