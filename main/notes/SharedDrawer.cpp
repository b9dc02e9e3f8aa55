#include "notes/SharedDrawer.h"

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

#include <optional>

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

QString SharedDrawer::filePath() const {
    return Storage::folder() + "/" + key_ + ".json";
}

SharedDrawer::SharedDrawer() : key_(Storage::key("sharedDrawer")) {
    const auto text = DataFile::readRecovering(filePath(), [](const QByteArray& data) {
        const auto json = Json::parse(data);
        return json && json->isArray();
    });
    std::optional<QJsonValue> stored;
    // Older builds kept the list in the settings: read there once, then moved.
    const bool inSettings = !text && Settings::contains(key_);
    if (text) {
        stored = Json::parse(*text);
    } else if (inSettings) {
        stored = Json::parse(Settings::bytes(key_));
    }
    if (!stored || !stored->isArray()) {
        if (inSettings) Settings::remove(key_);
        return;
    }
    QList<SharedItem> loaded;
    bool inline_ = false;
    for (const QJsonValue& v : stored->toArray()) {
        auto item = SharedItem::fromJson(v);
        if (!item) {  // one bad element discards the stored list
            if (inSettings) Settings::remove(key_);
            return;
        }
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
    // The settings let go of the list once it is in its file, and of inline
    // pictures once all of them are files.
    if (inSettings || inline_) {
        if (store(true, true) && inSettings) Settings::remove(key_);
    }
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

bool SharedDrawer::store(bool allOrNothing, bool now) {
    QJsonArray array;
    QSet<QUuid> kept;
    for (const SharedItem& item : items_) {
        QJsonObject o = item.toJson();
        if (item.image) {
            if (!onDisk_.contains(item.id) && !DataFile::write(imagePath(item.id), *item.image)) {
                if (allOrNothing) return false;
                continue;  // an entry without its picture would show nothing
            }
            onDisk_.insert(item.id);
            kept.insert(item.id);
            o["imageFile"] = fileName(item.id);
        }
        array.append(o);
    }
    const QByteArray data = Json::serialize(array);
    if (now) {
        if (!DataFile::write(filePath(), data)) return false;
    } else {
        DataFile::writeSoon(filePath(), data);
    }
    for (const QUuid& id : onDisk_ - kept) DataFile::remove(imagePath(id));
    onDisk_ = kept;
    return true;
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
