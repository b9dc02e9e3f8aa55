#include "app/AppDelegate.h"

#include "app/EdgeBadge.h"
#include "app/PairingPanel.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/Shield.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterExchange.h"
#include "characters/CharacterKinds.h"
#include "characters/CharacterStore.h"
#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "games/GameStore.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/KeepsakeKinds.h"
#include "keepsakes/SharedList.h"
#include "moments/GiftTray.h"
#include "moments/MomentKinds.h"
#include "notes/CloudForward.h"
#include "notes/KnockedNote.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/NoteKinds.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "platform/Task.h"
#include "stage/DefaultCharacter.h"
#include "stage/Geo.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace {

constexpr double kHousekeepingSeconds = 30;
constexpr double kFirstRunDelay = 3;
// How long the busy shield's answer holds for arriving events.
constexpr double kShieldAnswerSeconds = 5;

// Photos of gifts the partner simulator hands over, under made-up paths that
// no backend path can equal; taken once, like a download.
QHash<QString, QByteArray>& simulatedPhotos() {
    static QHash<QString, QByteArray> photos;
    return photos;
}

Task<std::optional<QByteArray>> fetchAttachment(QString path) {
    if (simulatedPhotos().contains(path)) co_return simulatedPhotos().take(path);
    co_return co_await CoupleCloud::shared().takePhoto(path);
}

Task<void> pullAllSharedState() {
    return CloudSync::shared().pullAll();
}

// The held-back events are kept on disk as well: a clip's text, a knock's
// note or a surprise's photo would otherwise be gone for good if the program
// quit during a meeting, since the cloud client has already counted them seen.
QString heldBackFile() {
    return Storage::file("held-back");
}

void storeHeldBack(const QList<CloudEvent>& events) {
    if (events.isEmpty()) {
        DataFile::remove(heldBackFile());
        return;
    }
    QJsonArray array;
    for (const CloudEvent& e : events) {
        QJsonObject o{{"id", e.id}, {"kind", e.kind}, {"payload", e.payload.toJson()}};
        if (e.photoPath) o["photoPath"] = *e.photoPath;
        array.append(o);
    }
    DataFile::writeSoon(heldBackFile(), Json::serialize(array));
}

QList<CloudEvent> loadHeldBack() {
    const auto text = DataFile::read(heldBackFile());
    if (!text) return {};
    const auto json = Json::parse(*text);
    // Kept for whoever can still read it; the next store would overwrite it.
    if (!json || !json->isArray()) {
        DataFile::keepAside(heldBackFile());
        return {};
    }
    QList<CloudEvent> events;
    for (const QJsonValue& v : json->toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.value("kind").isString()) continue;
        CloudEvent e{
            .id = o.value("id").toInteger(),
            .kind = o.value("kind").toString(),
            .payload = CloudPayload::fromJson(o.value("payload")).value_or(CloudPayload{})};
        if (o.value("photoPath").isString()) e.photoPath = o.value("photoPath").toString();
        events.append(e);
    }
    return events;
}

// Due partner notes become sealed letters while any of these holds.
bool sealsNow(const Reminder& r, const std::function<bool()>& shieldActive = Shield::isActive) {
    return r.kind == Reminder::Kind::partner &&
           (shieldActive() || Shield::alwaysSeal() || Quiet::isActive() || RateLimit::exceeded());
}

}  // namespace

void AppDelegate::setupNotes(bool test) {
    ReminderStore& store = ReminderStore::shared();
    if (test) store.useTestStore();

    QPointer<AppDelegate> self(this);
    store.deliver = [self](const Reminder& r) {
        if (self) {
            self->deliverNote(r);
        } else if (!sealsNow(r)) {
            RateLimit::record();  // nothing left to show it, but it counts
        } else {
            SealedTray::shared().add(r);
        }
    };
    store.holdDeliveries = &AppDelegate::holdDeliveries;
    store.expire = [](const QUuid& id) { PinBoard::shared().remove(id); };
    PinBoard::shared().onComplete = [](const QUuid& id) { ReminderStore::shared().markDone(id); };
    SealedTray::shared().shieldActive = &Shield::isActive;
    ReadingCard::links().tickListItem = [](const QUuid& id) {
        SharedList::shared().setDone(id, true);
    };
    Outbox::shared().forward = [](const OutItem& item) {
        CloudForward::forward(CoupleCloud::shared(), item);
    };

    store.start();

    // What was open when the program last quit comes back where it was.
    for (const Reminder& r : store.pinned()) {
        if (r.sealed.value_or(false)) {
            SealedTray::shared().restore(r);
        } else {
            PinBoard::shared().pin(r);
        }
    }

    // Knocks whose note had not been handed off when the program last quit.
    KnockedNote::restoreKept();
    GiftTray::shared().restore();

    wireHomePanelAndBadge();
    EdgeBadge::shared().start();

    startCloud();

    if (args_.has("--note-test")) addTestNotes();

    // Developer switches for whole-program checks of a letter's road: one
    // arriving here now as if from the partner, one sent to the partner.
    if (auto text = args_.value("--deliver-note")) {
        store.add(Reminder{.kind = Reminder::Kind::partner, .text = *text, .due = RunLoop::now()});
    }
    if (auto text = args_.value("--send-note")) {
        wait(4, [text = *text] { Outbox::shared().add(OutItem::Kind::note, text); });
    }
}

bool AppDelegate::holdDeliveries() {
    return Shield::isActive() || Quiet::isActive() || RateLimit::exceeded();
}

void AppDelegate::deliverNote(const Reminder& r) {
    if (sealsNow(r, [this] { return shieldActiveLately(); })) {
        // Waits as an envelope; it does not count against the hourly limit.
        SealedTray::shared().add(r);
        return;
    }
    RateLimit::record();
    director_.enqueue(0, std::nullopt, [r] { return std::make_shared<NoteDeliveryScene>(r); });
}

bool AppDelegate::arrivalsHeld() {
    return Quiet::isActive() || Shield::isActive();
}

void AppDelegate::startCloud() {
    QPointer<AppDelegate> self(this);
    CoupleCloud& cloud = CoupleCloud::shared();

    // What waited when the program last quit goes first, at the first tick.
    deferred_ = loadHeldBack() + deferred_;

    cloud.onEvent = [self](const CloudEvent& event) {
        if (self) self->receive(event);
    };
    cloud.onConnected = [] { return pullAllSharedState(); };
    cloud.partnerCharacterSync = [](bool force) {
        return CharacterExchange::shared().syncPartnerCharacter(force);
    };
    cloud.onPartnerLeft = [self] {
        if (!self) return;
        const Screen screen = Geo::primary();
        const QRectF frame = screen.frame;
        Toast::show(T("Sevgilin eşleşmeyi sonlandırdı"),
                    QPointF(frame.center().x(), frame.y() + frame.height() - 90), screen);
    };
    cloud.onCoupleChanged = [self] {
        if (!self) return;
        // Nothing shared with the previous partner stays.
        SharedList::shared().applyRemote({});
        GoalStore::shared().applyRemote({});
        GameStore::shared().reset();
        CountdownStore::shared().applyRemote(CountdownState{});
        CharacterStore::remove(CharacterStore::Owner::partner);
        DefaultCharacters::setPartner(std::nullopt);
    };
    CountdownStore::shared().onLocalChange = [] { CloudSync::shared().push("countdown"); };
    GameStore::shared().onLocalChange = [] { CloudSync::shared().push("games"); };

    cloud.start();

    // Also fires while a menu is open: the timer lives on the main run loop.
    housekeepingTimer_.start(kHousekeepingSeconds, [self] {
        if (self) self->housekeeping();
    });

    for (const QString& arg : args_.all()) {
        if (arg.endsWith("-test") || arg == "--snapshot") return;
    }
    wait(kFirstRunDelay, [self] {
        if (self) self->firstRunCheck();
    });
}

void AppDelegate::receive(const CloudEvent& event) {
    // A playful event never overtakes those still waiting from a hold that
    // has just ended: it joins them and they are replayed together, in order.
    if (EventKinds::heldBack(event.kind) && (!deferred_.isEmpty() || arrivalsHeldLately())) {
        deferred_.append(event);
        storeDeferredSoon();
        return;
    }
    // A kind that comes in runs is taken in at once; only what plays it waits.
    const KindReceivers::Receiver* receiver = receivers_.find(event.kind);
    if (receiver && receiver->arrive) {
        if (const std::optional<CloudEvent> kept = receiver->arrive(event)) {
            arrivalGate_.arrive(*kept);
        }
        return;
    }
    arrivalGate_.arrive(event);
}

bool AppDelegate::shieldActiveLately() {
    // The busy shield scans every process's open files: a burst of arrivals
    // or deliveries shares one answer instead of scanning for each of them.
    const double now = RunLoop::uptime();
    if (!shieldAskedAt_ || now - *shieldAskedAt_ >= kShieldAnswerSeconds) {
        shieldAskedAt_ = now;
        shieldAnswer_ = Shield::isActive();
    }
    return shieldAnswer_;
}

bool AppDelegate::arrivalsHeldLately() {
    return Quiet::isActive() || shieldActiveLately();
}

void AppDelegate::storeDeferredSoon() {
    if (deferredStoreDue_) return;
    deferredStoreDue_ = true;
    QPointer<AppDelegate> self(this);
    wait(0, [self] {
        if (self && self->deferredStoreDue_) self->storeDeferredNow();
    });
}

void AppDelegate::storeDeferredNow() {
    deferredStoreDue_ = false;
    storeHeldBack(deferred_);
}

void AppDelegate::playRun(const QList<CloudEvent>& run) {
    if (run.isEmpty()) return;
    const KindReceivers::Receiver* receiver = receivers_.find(run.first().kind);
    if (receiver && receiver->playRun) receiver->playRun(run);
}

void AppDelegate::housekeeping() {
    if (!deferred_.isEmpty() && !arrivalsHeld()) {
        const QList<CloudEvent> waiting = std::exchange(deferred_, {});
        storeDeferredNow();
        for (const CloudEvent& event : waiting) arrivalGate_.arrive(event);
    }
    // Whether arrivals are held scans every process's open files: asked only
    // on the meeting day, not on every tick of an idle program.
    CountdownStore& countdown = CountdownStore::shared();
    if (countdown.daysLeft() == 0 && !arrivalsHeld() && countdown.takeCelebration()) {
        director_.play(SceneKind::notch, 0.5);
        GameStore::announce(T("Bugün görüşüyorsunuz! 🎉"));
    }
}

void AppDelegate::firstRunCheck() {
    QPointer<AppDelegate> self(this);
    auto pairingCheck = [self] {
        if (!self || CoupleCloud::shared().status() != CoupleCloud::Status::unpaired()) return;
        if (Settings::boolean("pairingSkipped")) return;
        PairingPanel::show(std::nullopt);
    };
    if (!DefaultCharacters::mine() && !CharacterStore::installedID(CharacterStore::Owner::mine)) {
        AvatarPanel::show(true, pairingCheck);
        return;
    }
    pairingCheck();
}

void AppDelegate::registerKinds() {
    registerMomentKinds(receivers_, director_, fetchAttachment);
    registerNoteKinds(receivers_);
    registerKeepsakeKinds(receivers_);
    registerCharacterKinds(receivers_, &GameStore::announce, &GameStore::partnerName);
}

QList<EventKind> AppDelegate::playedKinds() const {
    return receivers_.kinds();
}

void AppDelegate::play(const CloudEvent& event) {
    const KindReceivers::Receiver* receiver = receivers_.find(event.kind);
    if (receiver && receiver->play) receiver->play(event);
}

PartnerActions AppDelegate::partnerActions() {
    // The partner's side arrives as a received event through the dispatcher,
    // so it is held back, stored and played exactly as the partner's own
    // would be; only the send gate is its own, per kind.
    QPointer<AppDelegate> weak(this);
    auto arrive = [weak](EventKind kind, CloudPayload payload = {},
                         std::optional<QString> photoPath = std::nullopt) {
        if (!weak) return;
        static qint64 lastID = 0;
        weak->receive(CloudEvent{.id = --lastID,  // never a backend row id
                                 .kind = EventKinds::wire(kind),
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
    p.visit = [weak, arrive](SceneKind kind) {
        if (!weak || !SendGate::allow("partner." + SceneKinds::rawValue(kind))) return;
        if (const std::optional<EventKind> event = MomentKinds::carrying(kind)) {
            arrive(*event);
        } else {
            weak->director_.play(kind, 0);  // no event carries it
        }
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
