#include "notes/CloudForward.h"

#include "cloud/TextLimits.h"
#include "platform/EventKind.h"

namespace CloudForward {

std::optional<std::pair<QString, CloudPayload>> event(const OutItem& item) {
    using Kind = OutItem::Kind;
    // The kinds table says which recorded kinds travel as they are recorded
    // (a surprise's panel sends it itself, with its photo).
    const EventKindInfo* row = nullptr;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (r.history == OutItem::rawValue(item.kind)) row = &r;
    }
    if (!row || row->sent != EventKindInfo::Sent::history) return std::nullopt;
    CloudPayload payload;
    switch (item.kind) {
        case Kind::onMyWay:
            payload.text = item.text;
            payload.minutes = item.minutes;
            break;
        case Kind::note:
            payload.text = item.text;
            payload.strokes = item.strokes;
            payload.canvas = item.canvas;
            break;
        case Kind::liked:
            payload.text = item.text;
            payload.of = item.of;
            break;
        default:
            payload.text = item.text;
            break;
    }
    // The partner keeps no longer text of a letter, a clip or a knock.
    if (payload.text) payload.text = TextLimits::cut(*payload.text, TextLimits::note);
    return std::pair{row->wire, payload};
}

SendOutcome forward(CoupleCloud& cloud, const OutItem& item) {
    if (auto sent = event(item)) return cloud.send(sent->first, sent->second);
    return cloud.sendOutcome();
}

bool reachesPartner(const CoupleCloud& cloud) {
    return cloud.isPaired() || cloud.pairedKnown();
}

QString toast(const CoupleCloud& cloud, const QString& delivered, const QString& kept) {
    return cloud.sendOutcome().toast(delivered, kept);
}

}  // namespace CloudForward
