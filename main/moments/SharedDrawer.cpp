/*
 * Keeps a short history of shared items in memory and mirrors the whole list to one settings key
 * as a JSON array. Adding and removing both go through save(), which writes first and then signals
 * the hub, so a listener that reads the settings finds the new list.
 */
#include "moments/SharedDrawer.h"

#include "moments/OutsideImage.h"

#include "platform/NotificationHub.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>

SharedDrawer& SharedDrawer::shared() {
    return Services::get<SharedDrawer>([] { return new SharedDrawer; });
}

SharedDrawer::SharedDrawer() : key_(Storage::key("sharedDrawer")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored || !stored->isArray()) return;
    QList<SharedItem> loaded;
    for (const QJsonValue& v : stored->toArray()) {
        auto item = SharedItem::fromJson(v);
        // items_ is assigned only after the loop, so this leaves the drawer empty while the stored
        // bytes stay until the next save().
        if (!item) return;  // one bad element discards the stored list
        loaded.append(*item);
    }
    items_ = loaded;
}

void SharedDrawer::add(const SharedItem& item) {
    items_.prepend(item);
    while (items_.size() > kMaxItems) items_.removeLast();
    save();
}

void SharedDrawer::remove(const QUuid& id) {
    items_.removeIf([&](const SharedItem& i) { return i.id == id; });
    save();
}

void SharedDrawer::save() {
    QJsonArray array;
    for (const SharedItem& item : items_) array.append(item.toJson());
    Settings::set(key_, Json::serialize(array));
    emit NotificationHub::shared().vendrixDataChanged();
}

void SharedDrawer::copy(const SharedItem& item) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing first means an item with neither a usable image nor text leaves the clipboard empty
    // instead of holding older content.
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
