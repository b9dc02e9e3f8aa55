#include "notes/Outbox.h"

#include "platform/Services.h"
#include "platform/Storage.h"
#include "cloud/CoupleCloud.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QJsonArray>

Outbox& Outbox::shared() {
    return Services::get<Outbox>([] { return new Outbox; });
}

Outbox::Outbox() : key_(Storage::key("outbox")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored || !stored->isArray()) return;
    QList<OutItem> loaded;
    for (const QJsonValue& v : stored->toArray()) {
        auto item = OutItem::fromJson(v);
        if (!item) return;  // a damaged history reads as empty
        loaded.append(*item);
    }
    items_ = loaded;
}

void Outbox::add(OutItem::Kind kind, std::optional<QString> text,
                 std::optional<QList<Stroke>> strokes, std::optional<QSizeF> canvas,
                 std::optional<double> minutes) {
    if (text) {
        text = text->trimmed();
        if (text->isEmpty()) text.reset();
    }
    if (strokes && strokes->isEmpty()) strokes.reset();
    items_.prepend(OutItem{.date = RunLoop::now(),
                           .kind = kind,
                           .text = text,
                           .strokes = strokes,
                           .canvas = canvas,
                           .minutes = minutes});
    while (items_.size() > kMaxItems) items_.removeLast();
    save();
    CoupleCloud::shared().forward(items_.first());
}

void Outbox::clear() {
    items_.clear();
    save();
}

void Outbox::save() {
    QJsonArray array;
    for (const OutItem& item : items_) array.append(item.toJson());
    Settings::set(key_, Json::serialize(array));
}
