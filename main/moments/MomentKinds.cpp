#include "moments/MomentKinds.h"

#include "cloud/CoupleCloud.h"
#include "cloud/TextLimits.h"
#include "moments/GiftTray.h"
#include "moments/JourneyBar.h"
#include "moments/JourneyScene.h"
#include "moments/OnMyWay.h"
#include "moments/ReceivedClipScene.h"
#include "moments/Surprise.h"
#include "moments/SurpriseScene.h"
#include "notes/KnockedNote.h"
#include "notes/Outbox.h"
#include "notes/PartnerQuota.h"
#include "notes/Portal.h"
#include "notes/SharedDrawer.h"
#include "notes/StampBook.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/VoiceFiles.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/HeartScene.h"
#include "stage/Hearts.h"
#include "stage/KnockScene.h"
#include "stage/NotchScene.h"
#include "stage/PeekScene.h"
#include "stage/PlayScene.h"
#include "stage/SendGate.h"
#include "stage/SleepScene.h"
#include "stage/Toast.h"
#include "stage/WalkScene.h"
#include "stage/WindowSitScene.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

template <class S>
std::shared_ptr<StageScene> make() {
    return std::make_shared<S>();
}

// How a send of each of the character's scenes leaves this screen: in
// hearts, or as a card with its symbol; what the sender is told once it is on
// its way, and what else it keeps.
struct SceneSend {
    EventKind kind;
    const char* card;  // none: hearts
    QString (*delivered)();
    bool note;          // carries the note the user added
    const char* stamp;  // the stamp book's count it adds to; none
};

const QList<SceneSend>& sceneSends() {
    using K = EventKind;
    static const QList<SceneSend> sends{
        {K::heart, nullptr, [] { return T("Kalbin ona gitti ❤️"); }, false, "hearts"},
        {K::missYou, nullptr, [] { return T("Onu özlediğini söyledin 🥺"); }, false, nullptr},
        {K::goodnight, "moon.stars.fill", [] { return T("İyi geceler dedin 🌙"); }, false, nullptr},
        {K::knock, "hand.raised.fill", [] { return T("Karakterin onun camına vuracak ✊"); }, true,
         nullptr},
        {K::peek, "eyes", [] { return T("Karakterin onun ekranının altından bakacak 👀"); }, false,
         nullptr},
        {K::window, "macwindow", [] { return T("Karakterin onun penceresine oturacak 🪟"); },
         false, nullptr},
        {K::notch, "arrow.down.to.line", [] { return T("Karakterin onun notch'undan sarkacak 👋"); },
         false, nullptr},
    };
    return sends;
}

// The flight always starts on the primary screen; its toast comes as it lands.
void fly(const SceneSend& send, QPointF from, const QString& toast) {
    const Screen primary = Geo::primary();
    if (send.card) {
        Portal::send(HandoffSession::card(send.card, 54), from, Screens::qtScreen(primary), toast);
    } else {
        Portal::send(Hearts::layer(40, primary.backingScale), from, Screens::qtScreen(primary),
                     toast);
    }
}

// Without a pair a moment has nowhere to go: nothing flies, is kept or cools
// down, and the user is told to pair first, where the press was.
bool refusedUnpaired(const CoupleCloud& cloud, QPointF at) {
    if (cloud.sendOutcome().reachesPartner()) return false;
    Toast::show(SendOutcome::pairFirstText(), at, Geo::primary());
    return true;
}

// A voice note is a partner letter with the file attached; a failed download
// or save drops it without a word, like any lost attachment. One larger than
// any 30 s take, or beyond the unheard ones this computer keeps, is refused
// and the user told.
Task<void> receiveVoice(MomentKinds::Fetch fetch, QString path, double seconds) {
    const std::optional<QByteArray> data = co_await fetch(path);
    if (!data) co_return;
    if (data->size() > VoiceFiles::kMostBytes) {
        logLine(QString("VOICE refused, %1 bytes").arg(data->size()));
        PartnerQuota::shared().tell(T("Sevgilinin sesli notu çok büyük, saklanmadı."));
        co_return;
    }
    if (!PartnerQuota::shared().roomForVoice()) {
        PartnerQuota::shared().tell(T("Dinlenmemiş çok sesli notun var; yenisi saklanmadı."));
        co_return;
    }
    // At most half a megabyte: written here, at once.
    const std::optional<QString> file = VoiceFiles::save(*data);
    if (!file) co_return;
    const bool kept = PartnerQuota::shared().keep(
        Reminder{.kind = Reminder::Kind::partner,
                 .text = T("🎙️ Sesli not · %@", VoiceFiles::label(seconds)),
                 .due = RunLoop::now(),
                 .audioFile = *file,
                 .audioSeconds = seconds});
    if (!kept) VoiceFiles::remove(*file);
}

// A surprise whose photo cannot be fetched now keeps the photo's path, so
// that opening the gift (also after it was parked) fetches it again. Without
// a director the gift goes straight to the shelf: it came in a flood.
Task<void> receiveSurprise(MomentKinds::Fetch fetch, SceneDirector* director,
                           std::weak_ptr<bool> directorAlive, Surprise surprise,
                           std::optional<QString> photoPath) {
    if (photoPath) surprise.photo = co_await fetch(*photoPath);
    if (GiftTray::shared().count() >= GiftTray::kMostParked) {
        PartnerQuota::shared().tell(T("Açılmamış çok hediyen var; yenisi saklanmadı."));
        co_return;
    }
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
    const auto park = [surprise] { GiftTray::shared().add(surprise, true); };
    if (!director) {
        park();
        co_return;
    }
    if (!directorAlive.lock()) co_return;
    director->enqueue(
        0, std::nullopt, [surprise] { return std::make_shared<SurpriseScene>(surprise); },
        SceneDirector::Arrival{.keep = park,
                               .age = double(surprise.date.msecsTo(RunLoop::now())) / 1000});
}

// When the partner sent it; a partner simulator's event, now.
QDateTime sentAt(const CloudEvent& event) {
    return event.sentAt.value_or(RunLoop::now());
}

// A moment as the stage queues it: when it was sent, and what keeps it
// when it comes too late for its scene.
SceneDirector::Arrival arrival(const CloudEvent& event, std::function<void()> keep = {}) {
    return {.keep = std::move(keep), .age = double(sentAt(event).msecsTo(RunLoop::now())) / 1000};
}

// The partner's text, bounded before anything keeps or lays it out.
std::optional<QString> receivedText(const CloudEvent& event) {
    const std::optional<QString>& text = event.payload.text;
    return text ? std::optional(TextLimits::cut(*text, TextLimits::note)) : std::nullopt;
}

Surprise receivedSurprise(const CloudEvent& event) {
    return Surprise{
        .text = receivedText(event), .lines = event.payload.lines, .date = sentAt(event)};
}

SharedItem receivedClip(const CloudEvent& event) {
    return SharedItem{.sent = false, .text = receivedText(event), .date = RunLoop::now()};
}

// A trip that comes too late or too fast for its scene: the bar shows it,
// and a note it carries waits as a letter instead of passing in a toast.
void keepJourney(double minutes, const QString& note) {
    const JourneyScene trip(minutes, note);
    JourneyBar::shared().start(trip.eta());
    if (note.isEmpty()) return;
    PartnerQuota::shared().keep(Reminder{
        .kind = Reminder::Kind::partner, .text = trip.announcement(), .due = RunLoop::now()});
}

// The knock's note sealed on the tray, as when nobody clicks the envelope.
void sealKnockedNote(const QString& note, const QDateTime& sent, std::optional<QUuid> entry) {
    if (note.isEmpty()) return;
    if (entry)
        KnockedNote::handOffAs(*entry, note, sent, std::nullopt);
    else
        KnockedNote::handOff(note, sent, std::nullopt);
}

}  // namespace

namespace MomentKinds {

const QList<Scene>& scenes() {
    using K = EventKind;
    static const QList<Scene> rows{
        {"play", std::nullopt, [] { return T("Oyna: tut, fırlat, dokun ✋"); }, make<PlayScene>},
        {"notch", K::notch, [] { return T("Notch'tan çık"); }, make<NotchScene>},
        {"walk", K::missYou, [] { return T("Yürüyerek gel (özledim)"); }, make<WalkScene>},
        {"peek", K::peek, [] { return T("Alttan bak ve el salla"); }, make<PeekScene>},
        {"knock", K::knock, [] { return T("Cama vur"); }, make<KnockScene>},
        {"heart", K::heart, [] { return T("Kalp at (tıklayıp yakala)"); }, make<HeartScene>},
        {"window", K::window, [] { return T("Pencerenin üstünde bekle"); }, make<WindowSitScene>},
        {"sleep", K::goodnight, [] { return T("İyi geceler"); }, make<SleepScene>},
    };
    return rows;
}

const Scene* scene(const QString& name) {
    for (const Scene& s : scenes()) {
        if (name == QLatin1String(s.name)) return &s;
    }
    return nullptr;
}

const Scene& scene(EventKind kind) {
    for (const Scene& s : scenes()) {
        if (s.kind == kind) return s;
    }
    Q_UNREACHABLE();
}

void play(SceneDirector& director, const Scene& scene, double after,
          std::optional<SceneDirector::Arrival> arrival) {
    director.enqueue(after, QString::fromLatin1(scene.name), scene.make, std::move(arrival));
}

void freePlay(SceneDirector& director, double after) {
    play(director, scenes().first(), after);
}

QList<SceneDirector::Factory> demo() {
    QList<SceneDirector::Factory> makers;
    for (const Scene& s : scenes().mid(1)) makers.append(s.make);
    return makers;
}

QList<EventKind> sentKinds() {
    QList<EventKind> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        const bool scene = std::any_of(sceneSends().begin(), sceneSends().end(),
                                       [&r](const SceneSend& s) { return s.kind == r.kind; });
        if (scene || r.kind == EventKind::onMyWay) kinds.append(r.kind);
    }
    return kinds;
}

SendResult send(CoupleCloud& cloud, EventKind kind, const SendRequest& request) {
    if (kind == EventKind::onMyWay) {
        // Refused by the journey itself, before the cool-down is spent.
        if (!cloud.sendOutcome().reachesPartner())
            return {false, OnMyWay::send(cloud, request.minutes, request.text)};
        if (!SendGate::allow(EventKinds::coolDownKey(kind))) return {};
        if (request.close) request.close();
        return {true, OnMyWay::send(cloud, request.minutes, request.text)};
    }
    const auto found = std::find_if(sceneSends().begin(), sceneSends().end(),
                                    [kind](const SceneSend& s) { return s.kind == kind; });
    if (found == sceneSends().end()) return {};
    const SceneSend& scene = *found;
    if (refusedUnpaired(cloud, request.from)) return {false, SendOutcome::notPaired()};
    if (!SendGate::allow(EventKinds::coolDownKey(kind))) return {};
    if (request.close) request.close();
    // Said as the send finds the client, before the history sends it.
    const SendOutcome outcome = cloud.sendOutcome();
    fly(scene, request.from, outcome.toast(scene.delivered()));
    Outbox::shared().send(
        cloud, OutItem{.kind = kind,
                       .text = scene.note ? std::optional<QString>(request.text) : std::nullopt});
    if (scene.stamp) StampBook::shared().count(scene.stamp);
    return {true, outcome};
}

SendResult send(EventKind kind, const SendRequest& request) {
    return send(CoupleCloud::shared(), kind, request);
}

}  // namespace MomentKinds

void registerMomentKinds(KindReceivers& receivers, SceneDirector& director,
                         MomentKinds::Fetch fetch) {
    using K = EventKind;
    SceneDirector* stage = &director;
    // A moment that carries nothing is not played when it comes too late.
    // A knock carries its note, and has a receiver of its own below.
    for (const MomentKinds::Scene& scene : MomentKinds::scenes()) {
        if (!scene.kind || scene.kind == K::knock) continue;
        receivers[*scene.kind] = {.play = [stage, &scene](const CloudEvent& event) {
            emit NotificationHub::shared().vendrixArrived();
            MomentKinds::play(*stage, scene, 0, arrival(event));
        }};
    }
    receivers[K::knock] = KindReceiver{
        .play =
            [stage](const CloudEvent& event) {
                // The scene keeps the note: opened on a click, else sealed after 10 s.
                const QString note =
                    TextLimits::cut(event.payload.text.value_or(QString()), TextLimits::note)
                        .trimmed();
                if (note.isEmpty()) {
                    stage->enqueue(
                        0, EventKinds::wire(K::knock),
                        [] {
                            return std::make_shared<KnockScene>(QString(), KnockedNote::handOff);
                        },
                        arrival(event));
                    return;
                }
                // Read again after a crash that lost the record of its first
                // reading: its note is here already, and the knock is not
                // played twice.
                if (event.entry && KnockedNote::holds(*event.entry)) return;
                // A note is on disk from here until the scene hands it off, dated
                // when it was sent: a catch-up's notes stay in their order.
                const QDateTime sent = sentAt(event);
                const KnockScene::HandOff handOff = [kept = KnockedNote::kept(note, event.entry),
                                                     sent](const QString& text, const QDateTime&,
                                                           std::optional<QPointF> openedFrom) {
                    kept(text, sent, openedFrom);
                };
                stage->enqueue(
                    0, std::nullopt,
                    [note, handOff] { return std::make_shared<KnockScene>(note, handOff); },
                    arrival(event, [note, handOff] { handOff(note, {}, std::nullopt); }));
            },
        .keep =
            [](const CloudEvent& event) {
                sealKnockedNote(
                    TextLimits::cut(event.payload.text.value_or(QString()), TextLimits::note)
                        .trimmed(),
                    sentAt(event), event.entry);
            }};
    receivers[K::onMyWay] = KindReceiver{
        .play =
            [stage](const CloudEvent& event) {
                const double minutes = JourneyScene::receivedMinutes(event.payload.minutes);
                const QString note = event.payload.text.value_or(QString());
                // Only a trip without a note stands for the one already waiting.
                stage->enqueue(
                    0,
                    note.isEmpty() ? std::optional<QString>(EventKinds::wire(K::onMyWay))
                                   : std::nullopt,
                    [minutes, note] { return std::make_shared<JourneyScene>(minutes, note); },
                    arrival(event, [minutes, note] { keepJourney(minutes, note); }));
            },
        .keep =
            [](const CloudEvent& event) {
                keepJourney(JourneyScene::receivedMinutes(event.payload.minutes),
                            event.payload.text.value_or(QString()));
            }};
    receivers[K::clip] = KindReceiver{
        .play =
            [stage](const CloudEvent& event) {
                const SharedItem item = receivedClip(event);
                SharedDrawer::shared().add(item);
                // Every clip lands in the drawer and gets its card.
                stage->enqueue(
                    0, std::nullopt, [item] { return std::make_shared<ReceivedClipScene>(item); },
                    arrival(event));
            },
        .keep = [](const CloudEvent& event) { SharedDrawer::shared().add(receivedClip(event)); }};
    receivers[K::voice] = {.play = [fetch](const CloudEvent& event) {
        if (!event.photoPath) return;
        receiveVoice(fetch, *event.photoPath, VoiceFiles::receivedSeconds(event.payload.seconds));
    }};
    receivers[K::surprise] = KindReceiver{
        .play =
            [fetch, stage](const CloudEvent& event) {
                receiveSurprise(fetch, stage, stage->lifetime(), receivedSurprise(event),
                                event.photoPath);
            },
        .keep =
            [fetch](const CloudEvent& event) {
                receiveSurprise(fetch, nullptr, {}, receivedSurprise(event), event.photoPath);
            }};
}
