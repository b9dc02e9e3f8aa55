#include "app/Arrivals.h"

#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/Shield.h"
#include "characters/CharacterKinds.h"
#include "cloud/CoupleCloud.h"
#include "games/GameStore.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/KeepsakeKinds.h"
#include "moments/MomentKinds.h"
#include "moments/Surprise.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/NoteKinds.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "platform/Storage.h"
#include "platform/Task.h"
#include "stage/SendGate.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace {

constexpr double kHousekeepingSeconds = 30;
// How long the busy shield's answer holds for arriving events.
constexpr double kShieldAnswerSeconds = 5;

// Photos of gifts the partner simulator hands over, under made-up paths that
// no backend path can equal; taken once, like a download.
struct Simulated {
    QHash<QString, QByteArray> photos;
    qint64 lastID = 0;  // counts down: never a backend row id
};

QHash<QString, QByteArray>& simulatedPhotos() {
    return Services::get<Simulated>().photos;
}

Task<std::optional<QByteArray>> fetchAttachment(QString path) {
    if (simulatedPhotos().contains(path)) co_return simulatedPhotos().take(path);
    co_return co_await CoupleCloud::shared().takePhoto(path);
}

// The held-back events are kept on disk as well: a clip's text, a knock's
// note or a surprise's photo would otherwise be gone for good if the program
// quit during a meeting, since the cloud client has already counted them seen.
QString heldBackFile() {
    return Storage::file("held-back");
}

void storeHeldBack(const QList<CloudEvent>& events, const QSet<qint64>& floods) {
    if (events.isEmpty()) {
        DataFile::remove(heldBackFile());
        return;
    }
    // Serialised on the writer thread: a burst of held events costs the main
    // loop a copy of the list each, not a new encoding.
    DataFile::writeSoonBy(heldBackFile(), [path = heldBackFile(), events, floods] {
        QJsonArray array;
        for (const CloudEvent& e : events) {
            QJsonObject o{
                {"id", e.id}, {"kind", EventKinds::wire(e.kind)}, {"payload", e.payload.toJson()}};
            if (e.photoPath) o["photoPath"] = *e.photoPath;
            if (e.sentAt) o["sentAt"] = e.sentAt->toString(Qt::ISODateWithMs);
            if (floods.contains(e.id)) o["flood"] = true;
            array.append(o);
        }
        return DataFile::write(path, Json::serialize(array));
    });
}

struct HeldBack {
    QList<CloudEvent> events;
    QSet<qint64> floods;
};

HeldBack loadHeldBack() {
    const auto text = DataFile::read(heldBackFile());
    if (!text) return {};
    const auto json = Json::parse(*text);
    // Kept for whoever can still read it; the next store would overwrite it.
    if (!json || !json->isArray()) {
        DataFile::keepAside(heldBackFile());
        return {};
    }
    HeldBack held;
    for (const QJsonValue& v : json->toArray()) {
        const QJsonObject o = v.toObject();
        const EventKindInfo* kind = EventKinds::find(o.value("kind").toString());
        if (!kind) continue;
        CloudEvent e{
            .id = o.value("id").toInteger(),
            .kind = kind->kind,
            .payload = CloudPayload::fromJson(o.value("payload")).value_or(CloudPayload{})};
        if (o.value("photoPath").isString()) e.photoPath = o.value("photoPath").toString();
        if (o.value("sentAt").isString()) {
            const QDateTime at =
                QDateTime::fromString(o.value("sentAt").toString(), Qt::ISODateWithMs);
            if (at.isValid()) e.sentAt = at;
        }
        if (o.value("flood").toBool()) held.floods.insert(e.id);
        held.events.append(e);
    }
    return held;
}

// Due partner notes become sealed letters while any of these holds.
bool sealsNow(const Reminder& r, const std::function<bool()>& shieldActive = Shield::isActive) {
    return r.kind == Reminder::Kind::partner &&
           (shieldActive() || Shield::alwaysSeal() || Quiet::isActive() || RateLimit::exceeded());
}

}  // namespace

Arrivals::Arrivals(SceneDirector& director, QObject* parent)
    : QObject(parent), director_(director) {
    // Each feature registers the kinds it plays.
    registerMomentKinds(receivers_, director_, fetchAttachment);
    registerNoteKinds(receivers_);
    registerKeepsakeKinds(receivers_);
    registerCharacterKinds(receivers_, &GameStore::announce, &GameStore::partnerName);
}

Arrivals::~Arrivals() = default;

void Arrivals::start() {
    // What waited when the program last quit goes first, at the first tick.
    HeldBack held = loadHeldBack();
    deferred_ = held.events + deferred_;
    deferredFloods_.unite(held.floods);
    QPointer<Arrivals> self(this);
    // Also fires while a menu is open: the timer lives on the main run loop.
    housekeepingTimer_.start(kHousekeepingSeconds, [self] {
        if (self) self->housekeeping();
    });
}

void Arrivals::deliverUnshown(const Reminder& r) {
    if (sealsNow(r)) {
        SealedTray::shared().add(r);
    } else {
        RateLimit::record();  // nothing left to show it, but it counts
    }
}

bool Arrivals::holdDeliveries() {
    return Shield::isActive() || Quiet::isActive() || RateLimit::exceeded();
}

void Arrivals::deliverNote(const Reminder& r) {
    if (sealsNow(r, [this] { return shieldActiveLately(); })) {
        // Waits as an envelope; it does not count against the hourly limit.
        SealedTray::shared().add(r);
        return;
    }
    RateLimit::record();
    const auto scene = [r] { return std::make_shared<NoteDeliveryScene>(r); };
    // A list entry's notice is the partner's moment too: behind a newer one
    // its card does not come; the entry is on the list, and its notice is
    // pinned with the others at the next launch. Letters always come, within
    // the hourly limit.
    if (r.kind == Reminder::Kind::list) {
        director_.enqueue(0, std::nullopt, scene, SceneDirector::Arrival{});
    } else {
        director_.enqueue(0, std::nullopt, scene);
    }
}

bool Arrivals::arrivalsHeld() {
    return Quiet::isActive() || Shield::isActive();
}

void Arrivals::receive(const CloudEvent& event) {
    if (EventKinds::info(event.kind).heldBack) {
        const bool held = arrivalsHeldLately();
        // A playful event never overtakes those still waiting from a hold
        // that has just ended, nor waits for the tick behind them: they are
        // replayed now, and it follows.
        if (!held) replayHeldBack();
        if (held) {
            // Read again after a crash that lost the record of its reading, it
            // is already here.
            const bool here =
                event.id != 0 && std::any_of(deferred_.begin(), deferred_.end(),
                                             [&](const CloudEvent& e) { return e.id == event.id; });
            if (here) return;
            if (arrivalGate_.judge(event) == ArrivalGate::Verdict::flood) {
                deferredFloods_.insert(event.id);
            }
            deferred_.append(event);
            // Handed to the writer before the turn ends, and so before the record
            // that it was seen: a crash between them cannot lose it.
            storeDeferredNow();
            return;
        }
    }
    arrivalGate_.arrive(event);
}

bool Arrivals::shieldActiveLately() {
    // The busy shield scans every process's open files: a burst of arrivals
    // or deliveries shares one answer instead of scanning for each of them.
    const double now = RunLoop::uptime();
    if (!shieldAskedAt_ || now - *shieldAskedAt_ >= kShieldAnswerSeconds) {
        shieldAskedAt_ = now;
        shieldAnswer_ = Shield::isActive();
    }
    return shieldAnswer_;
}

bool Arrivals::arrivalsHeldLately() {
    return Quiet::isActive() || shieldActiveLately();
}

void Arrivals::storeDeferredNow() {
    storeHeldBack(deferred_, deferredFloods_);
}

void Arrivals::replayHeldBack() {
    if (deferred_.isEmpty()) return;
    const QList<CloudEvent> waiting = std::exchange(deferred_, {});
    const QSet<qint64> floods = std::exchange(deferredFloods_, {});
    storeDeferredNow();
    for (const CloudEvent& event : waiting) {
        arrivalGate_.pass(event, floods.contains(event.id) ? ArrivalGate::Verdict::flood
                                                           : ArrivalGate::Verdict::paced);
    }
}

void Arrivals::housekeeping() {
    if (!arrivalsHeld()) replayHeldBack();
    // Whether arrivals are held scans every process's open files: asked only
    // on the meeting day, not on every tick of an idle program.
    CountdownStore& countdown = CountdownStore::shared();
    if (countdown.daysLeft() == 0 && !arrivalsHeld() && countdown.takeCelebration()) {
        MomentKinds::play(director_, MomentKinds::scene(EventKind::notch), 0.5);
        GameStore::announce(T("Bugün görüşüyorsunuz! 🎉"));
    }
}

QList<EventKind> Arrivals::playedKinds() const {
    QList<EventKind> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (receivers_.contains(r.kind)) kinds.append(r.kind);
    }
    return kinds;
}

PartnerActions Arrivals::partnerActions() {
    // The partner's side arrives as a received event through the dispatcher,
    // so it is held back, stored and played exactly as the partner's own
    // would be; only the send gate is its own, per kind.
    QPointer<Arrivals> weak(this);
    auto arrive = [weak](EventKind kind, CloudPayload payload = {},
                         std::optional<QString> photoPath = std::nullopt) {
        if (!weak) return;
        weak->receive(CloudEvent{.id = --Services::get<Simulated>().lastID,
                                 .kind = kind,
                                 .payload = std::move(payload),
                                 .photoPath = std::move(photoPath)});
    };
    auto gated = [arrive](EventKind kind) {
        return [arrive, kind] {
            if (SendGate::allow("partner." + EventKinds::coolDownKey(kind))) arrive(kind);
        };
    };

    PartnerActions p;
    p.heart = gated(EventKind::heart);
    p.missYou = gated(EventKind::missYou);
    p.goodnight = gated(EventKind::goodnight);
    p.knock = [arrive](const QString& note) {
        if (!SendGate::allow("partner." + EventKinds::coolDownKey(EventKind::knock))) return;
        CloudPayload payload;
        if (!note.isEmpty()) payload.text = note;
        arrive(EventKind::knock, payload);
    };
    p.visit = [arrive](EventKind kind) {
        if (SendGate::allow("partner." + EventKinds::wire(kind))) arrive(kind);
    };
    p.surprise = [arrive](const Surprise& surprise) {
        CloudPayload payload{.text = surprise.text, .lines = surprise.lines};
        std::optional<QString> path;
        if (surprise.photo) {
            path = "simulated/" + surprise.id.toString(QUuid::WithoutBraces);
            simulatedPhotos().insert(*path, *surprise.photo);
        }
        arrive(EventKind::surprise, payload, path);
    };
    p.journey = [arrive](double minutes, const QString& note) {
        CloudPayload payload{.minutes = minutes};
        if (!note.isEmpty()) payload.text = note;
        arrive(EventKind::onMyWay, payload);
    };
    p.clip = [arrive](const QString& text) { arrive(EventKind::clip, CloudPayload{.text = text}); };
    return p;
}

Services::Maker Arrivals::simulatedState() {
    return Services::maker<Simulated>([] { return new Simulated; });
}
