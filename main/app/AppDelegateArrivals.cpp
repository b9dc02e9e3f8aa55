#include "app/AppDelegate.h"

#include "app/EdgeBadge.h"
#include "app/PairingPanel.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/Shield.h"
#include "characters/AvatarPanel.h"
#include "characters/CharacterExchange.h"
#include "characters/CharacterStore.h"
#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "games/GameStore.h"
#include "keepsakes/CountdownStore.h"
#include "keepsakes/GoalStore.h"
#include "keepsakes/SharedList.h"
#include "moments/GiftTray.h"
#include "moments/JourneyScene.h"
#include "moments/ReceivedClipScene.h"
#include "moments/SharedDrawer.h"
#include "moments/Surprise.h"
#include "moments/SurpriseScene.h"
#include "moments/VoiceFiles.h"
#include "notes/CloudForward.h"
#include "notes/KnockedNote.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/Outbox.h"
#include "notes/PinBoard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/EventKind.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "platform/Task.h"
#include "stage/DefaultCharacter.h"
#include "stage/Geo.h"
#include "stage/KnockScene.h"
#include "stage/SendGate.h"
#include "stage/Toast.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <functional>
#include <map>

namespace {

constexpr double kHousekeepingSeconds = 30;
constexpr double kFirstRunDelay = 3;
// A card for several list entries names the first few and counts the rest.
constexpr qsizetype kListCardLines = 5;
// How long the busy shield's answer holds for arriving events.
constexpr double kShieldAnswerSeconds = 5;

// The shared-state keys a "sync" may name; any other text is not ours to fetch.
const QSet<QString>& syncKeys() {
    static const QSet<QString> keys{"games", "goals", "list", "countdown"};
    return keys;
}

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

Task<bool> pullSharedState(QString key) {
    return CloudSync::shared().pull(key);
}
Task<void> pullAllSharedState() {
    return CloudSync::shared().pullAll();
}

// A voice note is a partner letter with the file attached; a failed download
// or save drops it without a word, like any lost attachment.
Task<void> receiveVoice(QString path, double seconds) {
    const std::optional<QByteArray> data = co_await fetchAttachment(path);
    if (!data) co_return;
    const std::optional<QString> file = VoiceFiles::save(*data);
    if (!file) co_return;
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::partner,
                 .text = T("🎙️ Sesli not · %@", VoiceFiles::label(seconds)),
                 .due = RunLoop::now(),
                 .audioFile = *file});
}

// A surprise whose photo cannot be fetched now keeps the photo's path, so
// that opening the gift (also after it was parked) fetches it again.
Task<void> receiveSurprise(QPointer<AppDelegate> self, Surprise surprise,
                           std::optional<QString> photoPath) {
    if (photoPath) surprise.photo = co_await fetchAttachment(*photoPath);
    if (photoPath && !surprise.photo) surprise.photoPath = photoPath;
    // A photo the drawer would refuse (no picture, too large, padded) is not
    // kept with the gift either: gifts wait on disk until they are opened.
    if (surprise.photo && !SharedDrawer::keepsImage(*surprise.photo)) {
        logLine(QString("CLOUD PHOTO refused, %1 bytes").arg(surprise.photo->size()));
        surprise.photo.reset();
        if (surprise.isEmpty()) co_return;
    }
    CloudTest::log(
        QString("CLOUD PHOTO bytes %1").arg(surprise.photo ? surprise.photo->size() : 0));
    if (!self) co_return;
    self->director().enqueue(0, std::nullopt,
                             [surprise] { return std::make_shared<SurpriseScene>(surprise); });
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
    QList<Reminder> open;
    for (const Reminder& r : store.pinned()) {
        if (r.sealed.value_or(false)) {
            SealedTray::shared().restore(r);
        } else {
            open.append(r);
        }
    }
    PinBoard::shared().pinAll(open);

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
    if (event.kind == EventKinds::wire(EventKind::list)) {
        // A list entry is stored at once; only its card waits for the rest of
        // its batch, which finds it by the id it was stored under.
        if (!event.payload.text) return;
        CloudEvent entry = event;
        QUuid id = entry.payload.ref ? QUuid::fromString(*entry.payload.ref) : QUuid();
        if (id.isNull()) id = Json::newUuid();
        entry.payload.ref = Json::uuidText(id);
        play(entry);
        arrivalGate_.arrive(entry);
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

void AppDelegate::playListBatch(const QList<CloudEvent>& batch) {
    // The entries as the list holds them now: each once, none already removed.
    QList<ListItem> entries;
    for (const CloudEvent& event : batch) {
        const QUuid id = QUuid::fromString(event.payload.ref.value_or(QString()));
        for (const ListItem& item : SharedList::shared().items()) {
            if (item.id == id && !entries.contains(item)) entries.append(item);
        }
    }
    if (entries.isEmpty()) return;
    Reminder card{.kind = Reminder::Kind::list, .due = RunLoop::now()};
    if (entries.size() == 1) {
        card.text = entries.first().text;
        card.listItemID = entries.first().id;
    } else {
        QStringList lines;
        for (const ListItem& item :
             entries.first(std::min<qsizetype>(entries.size(), kListCardLines)))
            lines << item.text;
        if (entries.size() > kListCardLines)
            lines << "+" + QString::number(entries.size() - kListCardLines);
        card.text = lines.join('\n');
    }
    ReminderStore::shared().add(card);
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

namespace {

// What each received kind does here, keyed by the kinds table; a kind the
// table does not know, or one without a player, is ignored.
using Player = std::function<void(AppDelegate&, const CloudEvent&)>;

Player directScene(SceneKind scene) {
    return [scene](AppDelegate& self, const CloudEvent&) {
        emit NotificationHub::shared().vendrixArrived();
        self.director().play(scene, 0);
    };
}

void playNote(AppDelegate&, const CloudEvent& event) {
    const CloudPayload& p = event.payload;
    // Stored at once; the store's clock delivers it under the delivery rules.
    ReminderStore::shared().add(Reminder{.kind = Reminder::Kind::partner,
                                         .text = p.text.value_or(QString()),
                                         .strokes = p.strokes,
                                         .canvas = p.canvas,
                                         .due = RunLoop::now()});
}

const std::map<EventKind, Player>& players() {
    using K = EventKind;
    static const std::map<EventKind, Player> table{
        {K::heart, directScene(SceneKind::heart)},
        {K::missYou, directScene(SceneKind::walk)},
        {K::goodnight, directScene(SceneKind::sleep)},
        {K::peek, directScene(SceneKind::peek)},
        {K::window, directScene(SceneKind::window)},
        {K::notch, directScene(SceneKind::notch)},
        {K::knock,
         [](AppDelegate& self, const CloudEvent& event) {
             // The scene keeps the note: opened on a click, else sealed after 10 s.
             const QString note = event.payload.text.value_or(QString()).trimmed();
             // A note is on disk from here until the scene hands it off.
             const KnockScene::HandOff handOff = note.isEmpty()
                                                     ? KnockScene::HandOff(KnockedNote::handOff)
                                                     : KnockedNote::kept(note);
             self.director().enqueue(
                 0,
                 note.isEmpty() ? std::optional<QString>(EventKinds::wire(K::knock)) : std::nullopt,
                 [note, handOff] { return std::make_shared<KnockScene>(note, handOff); });
         }},
        {K::onMyWay,
         [](AppDelegate& self, const CloudEvent& event) {
             const CloudPayload& p = event.payload;
             self.director().enqueue(0, EventKinds::wire(K::onMyWay),
                                     [minutes = JourneyScene::receivedMinutes(p.minutes),
                                      note = p.text.value_or(QString())] {
                                         return std::make_shared<JourneyScene>(minutes, note);
                                     });
         }},
        {K::clip,
         [](AppDelegate& self, const CloudEvent& event) {
             const SharedItem item{
                 .sent = false, .text = event.payload.text, .date = RunLoop::now()};
             SharedDrawer::shared().add(item);
             // Every clip lands in the drawer; a scene waiting already shows one of them.
             self.director().enqueue(0, EventKinds::wire(K::clip),
                                     [item] { return std::make_shared<ReceivedClipScene>(item); });
         }},
        {K::note, playNote},
        {K::reply, playNote},
        {K::list,
         [](AppDelegate&, const CloudEvent& event) {
             const CloudPayload& p = event.payload;
             if (!p.text) return;
             QUuid id = p.ref ? QUuid::fromString(*p.ref) : QUuid();
             if (id.isNull()) id = Json::newUuid();
             SharedList::shared().insertRemote(id, *p.text);
         }},
        {K::sync,
         [](AppDelegate&, const CloudEvent& event) {
             const CloudPayload& p = event.payload;
             if (!p.text || !syncKeys().contains(*p.text)) return;
             pullSharedState(*p.text);
         }},
        {K::liked,
         [](AppDelegate&, const CloudEvent&) {
             GameStore::announce(T("❤️ %@ notunu sevdi", GameStore::partnerName()));
         }},
        {K::character,
         [](AppDelegate&, const CloudEvent& event) {
             if (!event.payload.ref) return;
             GameStore::announce(T("✨ %@ yeni karakterini hazırladı", GameStore::partnerName()));
         }},
        {K::voice,
         [](AppDelegate&, const CloudEvent& event) {
             if (!event.photoPath) return;
             receiveVoice(*event.photoPath, VoiceFiles::receivedSeconds(event.payload.seconds));
         }},
        {K::surprise,
         [](AppDelegate& self, const CloudEvent& event) {
             const CloudPayload& p = event.payload;
             receiveSurprise(QPointer<AppDelegate>(&self),
                             Surprise{.text = p.text, .lines = p.lines, .date = RunLoop::now()},
                             event.photoPath);
         }},
    };
    return table;
}

}  // namespace

QList<EventKind> AppDelegate::playedKinds() {
    QList<EventKind> kinds;
    for (const auto& [kind, player] : players()) kinds.append(kind);
    return kinds;
}

void AppDelegate::play(const CloudEvent& event) {
    const EventKindInfo* info = EventKinds::find(event.kind);
    if (!info) return;
    const auto player = players().find(info->kind);
    if (player != players().end()) player->second(*this, event);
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
        static const std::map<SceneKind, EventKind> kinds{
            {SceneKind::peek, EventKind::peek},    {SceneKind::window, EventKind::window},
            {SceneKind::notch, EventKind::notch},  {SceneKind::heart, EventKind::heart},
            {SceneKind::walk, EventKind::missYou}, {SceneKind::sleep, EventKind::goodnight},
            {SceneKind::knock, EventKind::knock}};
        const auto event = kinds.find(kind);
        if (event != kinds.end()) {
            arrive(event->second);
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
