#include "moments/GiftTray.h"

#include "platform/DataFile.h"
#include "platform/Services.h"
#include "platform/Storage.h"
#include "stage/Shelf.h"

#include <QJsonArray>

GiftTray& GiftTray::shared() {
    return Services::get<GiftTray>([] { return new GiftTray; });
}

QString GiftTray::filePath() {
    return Storage::file("gifts");
}

void GiftTray::restore() {
    const auto text = DataFile::read(filePath());
    if (!text) return;
    auto json = Json::parse(*text);
    if (!json || !json->isArray()) {
        DataFile::keepAside(filePath());
        return;
    }
    QList<Surprise> gifts;
    for (const QJsonValue& v : json->toArray()) {
        auto gift = Surprise::fromJson(v);
        if (!gift) return;  // one unreadable gift restores none
        gifts.append(*gift);
    }
    for (const Surprise& gift : gifts) {
        bool parked = false;
        for (const Surprise& s : items_) parked = parked || s.id == gift.id;
        if (!parked) items_.append(gift);
    }
    Shelf::relayout();
}

void GiftTray::relayout() {}
