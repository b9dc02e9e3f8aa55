// The drawing module's entry: the photo decoding and sheet drawing the
// server's character function hands to it, on its worker threads.
#include "CharacterDrawer.h"
#include "CharacterLook.h"
#include "CharacterSheet.h"
#include "platform/TimedBytes.h"

#include <QBuffer>
#include <QImageReader>

namespace {

using D = CharacterDrawer;

D::Portrait readPortrait(const QByteArray& jpeg, const std::atomic<bool>& stopping) {
    // Reads fail once the server stops or decoding ran out of time, which
    // ends the decoder's work early.
    TimedBytes buffer(jpeg, D::kMaxDecodeMs, &stopping);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    // The header's size is checked before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid()) return {D::Photo::Unreadable, {}};
    const int shorter = std::min(size.width(), size.height());
    const int longer = std::max(size.width(), size.height());
    if (shorter < D::kMinSide || longer > D::kMaxSide ||
        qint64(size.width()) * size.height() > D::kMaxPixels || longer > shorter * D::kMaxAspect) {
        return {D::Photo::BadSize, {}};
    }
    // Colours need no detail; decoding small keeps memory and time low.
    reader.setScaledSize(size.scaled(256, 256, Qt::KeepAspectRatio));
    const QImage photo = reader.read();
    if (buffer.cutOff()) return {D::Photo::TooComplex, {}};
    if (photo.isNull()) return {D::Photo::Unreadable, {}};
    return {D::Photo::Read, CharacterLook::fromPhoto(photo).toJson()};
}

QByteArray drawSheet(const QJsonObject& json, int sheet) {
    const std::optional<CharacterLook> look = CharacterLook::fromJson(json);
    if (!look) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!CharacterSheet::draw(*look, sheet).save(&buffer, "PNG")) return {};
    return png;
}

const CharacterDrawer kDrawer{readPortrait, drawSheet};

}  // namespace

extern "C" Q_DECL_EXPORT const CharacterDrawer* zinvo_backend_drawer() {
    return &kDrawer;
}
