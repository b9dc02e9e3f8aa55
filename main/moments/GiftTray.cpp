#include "moments/GiftTray.h"

#include "platform/Services.h"
#include "platform/Storage.h"
#include "stage/Shelf.h"

#include <QFile>
#include <QJsonArray>

GiftTray& GiftTray::shared() {
    return Services::get<GiftTray>([] { return new GiftTray; });
}

QString GiftTray::filePath() { return Storage::file("gifts"); }

void GiftTray::restore() {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return;
    auto json = Json::parse(file.readAll());
    if (!json || !json->isArray()) return;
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
