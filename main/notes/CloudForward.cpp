#include "notes/CloudForward.h"

namespace CloudForward {

std::optional<std::pair<QString, CloudPayload>> event(const OutItem& item) {
    using Kind = OutItem::Kind;
    CloudPayload payload;
    switch (item.kind) {
        case Kind::surprise:
            return std::nullopt;
        case Kind::onMyWay:
            payload.text = item.text;
            payload.minutes = item.minutes;
            break;
        case Kind::note:
            payload.text = item.text;
            payload.strokes = item.strokes;
            payload.canvas = item.canvas;
            break;
        default:
            payload.text = item.text;
            break;
    }
    return std::pair{OutItem::rawValue(item.kind), payload};
}

void forward(CoupleCloud& cloud, const OutItem& item) {
    if (auto sent = event(item)) cloud.send(sent->first, sent->second);
}

}  // namespace CloudForward
