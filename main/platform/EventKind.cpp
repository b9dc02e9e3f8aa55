/*
 * Keeps one constant table with a row for each event kind and answers lookups by kind, wire name
 * or cool-down key. row() fills a row's key and history name from its wire name, and the lookups
 * scan the list from the front. The list is built at the first all() call and does not change
 * afterwards, so references and pointers into it stay valid while the program runs.
 */
#include "platform/EventKind.h"

namespace {

using Sent = EventKindInfo::Sent;
using Received = EventKindInfo::Received;

// One name serves up to three columns. For "heart" with a cool-down of 8, the key and the history
// name are both "heart" and the length is 8; for the ungated "clip", the key is absent and the
// length 0, while the history name is still "clip".
EventKindInfo row(EventKind kind, const char* wire, Sent sent, Received received, bool heldBack,
                  std::optional<double> coolDown, bool history) {
    const QString name = QString::fromUtf8(wire);
    return EventKindInfo{.kind = kind,
                         .wire = name,
                         .sent = sent,
                         .received = received,
                         .heldBack = heldBack,
                         .coolDown = coolDown ? std::optional<QString>(name) : std::nullopt,
                         .coolDownSeconds = coolDown.value_or(0),
                         .history = history ? std::optional<QString>(name) : std::nullopt};
}

}  // namespace

namespace EventKinds {

const QList<EventKindInfo>& all() {
    using K = EventKind;
    constexpr bool held = true;
    constexpr bool recorded = true;
    constexpr std::optional<double> ungated = std::nullopt;
    static const QList<EventKindInfo> rows{
        // The playful kinds: they wait while the user is snoozed or busy.
        row(K::heart, "heart", Sent::history, Received::played, held, 8, recorded),
        row(K::missYou, "missYou", Sent::history, Received::played, held, 20, recorded),
        row(K::goodnight, "goodnight", Sent::history, Received::played, held, 20, recorded),
        row(K::knock, "knock", Sent::history, Received::played, held, 20, recorded),
        row(K::peek, "peek", Sent::history, Received::played, held, 20, recorded),
        row(K::window, "window", Sent::history, Received::played, held, 20, recorded),
        row(K::notch, "notch", Sent::history, Received::played, held, 20, recorded),
        row(K::surprise, "surprise", Sent::own, Received::played, held, 30, recorded),
        row(K::onMyWay, "onMyWay", Sent::history, Received::played, held, 30, recorded),
        row(K::clip, "clip", Sent::history, Received::played, held, ungated, recorded),
        // Everything else goes through at once: notes are sealed by the
        // delivery rules rather than held with the playful kinds.
        row(K::note, "note", Sent::history, Received::played, !held, ungated, recorded),
        row(K::reply, "reply", Sent::history, Received::played, !held, ungated, recorded),
        row(K::liked, "liked", Sent::history, Received::played, !held, ungated, recorded),
        row(K::list, "list", Sent::own, Received::played, !held, ungated, !recorded),
        row(K::sync, "sync", Sent::own, Received::played, !held, ungated, !recorded),
        row(K::voice, "voice", Sent::none, Received::played, !held, ungated, !recorded),
        row(K::character, "character", Sent::none, Received::played, !held, ungated, !recorded),
        row(K::left, "left", Sent::own, Received::cloud, !held, ungated, !recorded),
    };
    return rows;
}

// Every enumerator must have a row in all(): for a kind without one, control reaches
// Q_UNREACHABLE(), which is undefined behaviour, not an error that can be caught.
const EventKindInfo& info(EventKind kind) {
    for (const EventKindInfo& r : all()) {
        if (r.kind == kind) return r;
    }
    Q_UNREACHABLE();
}

// The match is exact, case included. An unknown name gives null, which the caller has to check
// for.
const EventKindInfo* find(const QString& wire) {
    for (const EventKindInfo& r : all()) {
        if (r.wire == wire) return &r;
    }
    return nullptr;
}

QString wire(EventKind kind) {
    return info(kind).wire;
}

// An ungated kind falls back to its wire name. No row has that name as its key, so
// coolDownSeconds() answers it with the default of 20 and not with the row's 0.
QString coolDownKey(EventKind kind) {
    const EventKindInfo& r = info(kind);
    return r.coolDown.value_or(r.wire);
}

double coolDownSeconds(const QString& key) {
    QString k = key;
    // "partner.heart" becomes "heart" and so shares its length of 8 seconds. remove() takes the
    // text out wherever it occurs, not only at the front.
    k.remove("partner.");
    for (const EventKindInfo& r : all()) {
        // An absent key equals no string, not even an empty one, so ungated rows are passed over.
        if (r.coolDown == k) return r.coolDownSeconds;
    }
    return kDefaultCoolDown;
}

bool heldBack(const QString& wire) {
    const EventKindInfo* r = find(wire);
    // A name without a row counts as not held back.
    return r && r->heldBack;
}

}  // namespace EventKinds
