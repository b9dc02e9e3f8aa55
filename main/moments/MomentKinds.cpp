#include "moments/MomentKinds.h"

#include "cloud/CoupleCloud.h"
#include "cloud/SharedDrawer.h"
#include "cloud/StampBook.h"
#include "moments/JourneyScene.h"
#include "moments/OnMyWay.h"
#include "moments/ReceivedClipScene.h"
#include "moments/Surprise.h"
#include "moments/SurpriseScene.h"
#include "notes/KnockedNote.h"
#include "notes/Outbox.h"
#include "notes/Portal.h"
#include "notes/ReminderStore.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/VoiceFiles.h"
#include "stage/Geo.h"
#include "stage/HandoffSession.h"
#include "stage/Hearts.h"
#include "stage/KnockScene.h"
#include "stage/SendGate.h"

#include <QList>

#include <memory>
#include <utility>

namespace {

// The kinds that play one of the character's scenes as it is.
const QList<std::pair<EventKind, SceneKind>>& directScenes() {
    using K = EventKind;
    static const QList<std::pair<EventKind, SceneKind>> scenes{
        {K::heart, SceneKind::heart},     {K::missYou, SceneKind::walk},
        {K::goodnight, SceneKind::sleep}, {K::peek, SceneKind::peek},
        {K::window, SceneKind::window},   {K::notch, SceneKind::notch}};
    return scenes;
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

// The history item a sent kind leaves, as the kinds table names it.
OutItem::Kind recorded(EventKind kind) {
    return *OutItem::fromRaw(*EventKinds::info(kind).history);
}

void registerSenders(KindSenders& senders, std::function<CoupleCloud&()> cloud) {
    using Result = KindSenders::Result;
    for (const SceneSend& send : sceneSends()) {
        senders.add(send.kind, [send, cloud](const KindSenders::Request& request) {
            if (!SendGate::allow(EventKinds::coolDownKey(send.kind))) return Result{};
            if (request.close) request.close();
            // Said as the send finds the client, before the history hands it on.
            const SendOutcome outcome = cloud().sendOutcome();
            fly(send, request.from, outcome.toast(send.delivered(), SendOutcome::keptText()));
            Outbox::shared().add(recorded(send.kind),
                                 send.note ? std::optional<QString>(request.text) : std::nullopt);
            if (send.stamp) StampBook::shared().count(send.stamp);
            return Result{true, outcome};
        });
    }
    senders.add(EventKind::onMyWay, [cloud](const KindSenders::Request& request) {
        if (!SendGate::allow(EventKinds::coolDownKey(EventKind::onMyWay))) return Result{};
        if (request.close) request.close();
        return Result{true, OnMyWay::send(cloud(), request.minutes, request.text)};
    });
}

// A voice note is a partner letter with the file attached; a failed download
// or save drops it without a word, like any lost attachment.
Task<void> receiveVoice(MomentKinds::Fetch fetch, QString path, double seconds) {
    const std::optional<QByteArray> data = co_await fetch(path);
    if (!data) co_return;
    const std::optional<QString> file = VoiceFiles::save(*data);
    if (!file) co_return;
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::partner,
                 .text = T("🎙️ Sesli not · %@", VoiceFiles::label(seconds)),
                 .due = RunLoop::now(),
                 .audioFile = *file,
                 .audioSeconds = seconds});
}

// A surprise whose photo cannot be fetched now keeps the photo's path, so
// that opening the gift (also after it was parked) fetches it again.
Task<void> receiveSurprise(MomentKinds::Fetch fetch, SceneDirector* director,
                           std::weak_ptr<bool> directorAlive, Surprise surprise,
                           std::optional<QString> photoPath) {
    if (photoPath) surprise.photo = co_await fetch(*photoPath);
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
    if (!directorAlive.lock()) co_return;
    director->enqueue(0, std::nullopt,
                      [surprise] { return std::make_shared<SurpriseScene>(surprise); });
}

}  // namespace

namespace MomentKinds {

std::optional<EventKind> carrying(SceneKind scene) {
    if (scene == SceneKind::knock) return EventKind::knock;
    for (const auto& [kind, played] : directScenes()) {
        if (played == scene) return kind;
    }
    return std::nullopt;
}

}  // namespace MomentKinds

void registerMomentKinds(KindReceivers& receivers, SceneDirector& director,
                         MomentKinds::Fetch fetch) {
    using K = EventKind;
    SceneDirector* stage = &director;
    for (const auto& [kind, scene] : directScenes()) {
        receivers.add(kind, [stage, scene](const CloudEvent&) {
            emit NotificationHub::shared().vendrixArrived();
            stage->play(scene, 0);
        });
    }
    receivers.add(K::knock, [stage](const CloudEvent& event) {
        // The scene keeps the note: opened on a click, else sealed after 10 s.
        const QString note = event.payload.text.value_or(QString()).trimmed();
        // A note is on disk from here until the scene hands it off.
        const KnockScene::HandOff handOff =
            note.isEmpty() ? KnockScene::HandOff(KnockedNote::handOff) : KnockedNote::kept(note);
        stage->enqueue(
            0, note.isEmpty() ? std::optional<QString>(EventKinds::wire(K::knock)) : std::nullopt,
            [note, handOff] { return std::make_shared<KnockScene>(note, handOff); });
    });
    receivers.add(K::onMyWay, [stage](const CloudEvent& event) {
        const CloudPayload& p = event.payload;
        stage->enqueue(0, EventKinds::wire(K::onMyWay),
                       [minutes = JourneyScene::receivedMinutes(p.minutes),
                        note = p.text.value_or(QString())] {
                           return std::make_shared<JourneyScene>(minutes, note);
                       });
    });
    receivers.add(K::clip, [stage](const CloudEvent& event) {
        const SharedItem item{.sent = false, .text = event.payload.text, .date = RunLoop::now()};
        SharedDrawer::shared().add(item);
        // Every clip lands in the drawer; a scene waiting already shows one of them.
        stage->enqueue(0, EventKinds::wire(K::clip),
                       [item] { return std::make_shared<ReceivedClipScene>(item); });
    });
    receivers.add(K::voice, [fetch](const CloudEvent& event) {
        if (!event.photoPath) return;
        receiveVoice(fetch, *event.photoPath, VoiceFiles::receivedSeconds(event.payload.seconds));
    });
    receivers.add(K::surprise, [fetch, stage](const CloudEvent& event) {
        const CloudPayload& p = event.payload;
        receiveSurprise(fetch, stage, stage->lifetime(),
                        Surprise{.text = p.text, .lines = p.lines, .date = RunLoop::now()},
                        event.photoPath);
    });
}

void registerMomentSenders(KindSenders& senders) {
    // The shared client as each send finds it.
    registerSenders(senders, &CoupleCloud::shared);
}

void registerMomentSenders(KindSenders& senders, CoupleCloud& cloud) {
    registerSenders(senders, [&cloud]() -> CoupleCloud& { return cloud; });
}
