#include "cloud/SharedDrawer.h"

#include "platform/DataFile.h"
#include "platform/NotificationHub.h"
#include "platform/OutsideImage.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>

namespace {

QString fileName(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

}  // namespace

SharedDrawer& SharedDrawer::shared() {
    return Services::get<SharedDrawer>();
}

QString SharedDrawer::imageFolder() {
    return Storage::folder() + "/" + Storage::key("drawer");
}

QString SharedDrawer::imagePath(const QUuid& id) {
    return imageFolder() + "/" + fileName(id);
}

bool SharedDrawer::keepsImage(const QByteArray& data) {
    const std::optional<QSize> size = OutsideImage::measure(data);
    if (!size || size->width() > kMaxImageSide || size->height() > kMaxImageSide) return false;
    // No encoding of a picture needs more bytes than its pixels uncompressed
    // (and room for its metadata): anything beyond is padding.
    return data.size() <= qint64(size->width()) * size->height() * 4 + kMetadataBytes;
}

SharedDrawer::SharedDrawer() : key_(Storage::key("sharedDrawer")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored || !stored->isArray()) return;
    QList<SharedItem> loaded;
    bool inline_ = false;
    for (const QJsonValue& v : stored->toArray()) {
        auto item = SharedItem::fromJson(v);
        if (!item) return;  // one bad element discards the stored list
        const bool hadImage = item->image || v.toObject().contains("imageFile");
        if (item->image) {
            inline_ = true;
            if (!keepsImage(*item->image)) item->image.reset();
        } else if (v.toObject().value("imageFile").toString() == fileName(item->id)) {
            // The name is checked, never followed: the file is always the item's own.
            const auto bytes = DataFile::read(imagePath(item->id));
            if (bytes && keepsImage(*bytes)) {
                item->image = *bytes;
                onDisk_.insert(item->id);
            } else if (bytes) {
                DataFile::remove(imagePath(item->id));
            }
        }
        // A photo entry whose picture is gone would show nothing.
        if (hadImage && !item->image && !item->text) continue;
        loaded.append(*item);
    }
    items_ = loaded;
    // The inline pictures leave the settings only once all of them are files.
    if (inline_) store(true);
}

bool SharedDrawer::add(const SharedItem& item) {
    if (item.image && !keepsImage(*item.image)) return false;
    items_.prepend(item);
    while (items_.size() > kMaxItems) items_.removeLast();
    save();
    return true;
}

void SharedDrawer::remove(const QUuid& id) {
    items_.removeIf([&](const SharedItem& i) { return i.id == id; });
    save();
}

void SharedDrawer::save() {
    store();
    emit NotificationHub::shared().vendrixDataChanged();
}

void SharedDrawer::store(bool allOrNothing) {
    QJsonArray array;
    QSet<QUuid> kept;
    for (const SharedItem& item : items_) {
        QJsonObject o = item.toJson();
        if (item.image) {
            if (!onDisk_.contains(item.id) && !DataFile::write(imagePath(item.id), *item.image)) {
                if (allOrNothing) return;
                continue;  // an entry without its picture would show nothing
            }
            onDisk_.insert(item.id);
            kept.insert(item.id);
            o["imageFile"] = fileName(item.id);
        }
        array.append(o);
    }
    Settings::set(key_, Json::serialize(array));
    for (const QUuid& id : onDisk_ - kept) DataFile::remove(imagePath(id));
    onDisk_ = kept;
}

void SharedDrawer::copy(const SharedItem& item) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (item.image) {
        // A surprise photo came from the partner: measured before it is decoded.
        if (auto image = OutsideImage::fromData(*item.image)) {
            clipboard->setImage(*image);
            return;
        }
    }
    if (item.text) clipboard->setText(*item.text);
}
