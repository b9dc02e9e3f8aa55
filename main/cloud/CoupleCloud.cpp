/*
 * Joins the parts of the cloud client into one object: keeper_ signs the requests, queue_ holds
 * outgoing moments, channel_ brings live rows and pairing_ handles invites and leaving. refresh()
 * asks the backend who the members are and sets the status from that; once paired it opens the
 * channel, fetches missed events and flushes the queue. Rows from the channel and from catchUp()
 * both end in handle(), where the stored last event id lets a row through once. A fallback timer,
 * a short retry timer and the channel's callbacks start these same steps again after an outage.
 */
#include "cloud/CoupleCloud.h"

#include "cloud/TextLimits.h"
#include "platform/EventKind.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/Log.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QChar>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace {

const char* kCreatorOfKey = "creatorOf";
const char* kIsCreatorKey = "isCreator";
// The fallback timer's period; with a membership check on every fifth tick, that check comes about
// every 300 s.
constexpr double kFallbackSeconds = 60;
// How soon waiting entries are tried again while the backend is out of reach.
constexpr double kRetrySeconds = 5;
constexpr int kExcerptCharacters = 300;

// Spaces and tabs at both ends, the Unicode space separators included.
QString trimBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c == '\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// The first `count` user-perceived characters, so an emoji is never cut.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1) ++seen;
    // Fewer than count means the text ran out first, and it is returned whole. Otherwise
    // position() is the end of the last counted character: with count 2 and a letter, an emoji of
    // two UTF-16 units and another letter, the boundaries 1 and 3 give left(3), which keeps the
    // emoji complete.
    return seen < count ? text : text.left(finder.position());
}

}  // namespace

QString CoupleCloud::Status::name() const {
    switch (value) {
        case Case::waiting:
            return "waiting";
        case Case::offline:
            return "offline";
        case Case::unpaired:
            return "unpaired";
        case Case::paired:
            return "paired";
    }
    return {};
}

CoupleCloud& CoupleCloud::shared() {
    return Services::get<CoupleCloud>();
}

CoupleCloud::CoupleCloud(CloudBackend backend, QObject* parent)
    : CoupleCloud(std::move(backend), CloudProfile::current(), parent) {}

CoupleCloud::CoupleCloud(CloudBackend backend, CloudProfile profile, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      profile_(std::move(profile)),
      lastKey_(profile_.key("cloudLastEventID")),
      keeper_(backend_, profile_, this),
      queue_(*this, profile_),
      channel_(backend_, this),
      pairing_(*this) {
    // Set before start() loads or asks anything, so no adopted session or change of trouble is
    // missed.
    keeper_.believedPaired = [this] { return pairedKnown(); };
    keeper_.onAdopted = [this](const CloudSession& session) {
        channel_.renewToken(session.accessToken);
    };
    keeper_.onReach = [this](CloudTrouble trouble) { setTrouble(trouble); };
    channel_.couple = [this] { return coupleID_; };
    channel_.onRow = [this](const QJsonObject& row) { handle(row); };
    channel_.onJoined = [this] { catchUp(); };
    channel_.onLiveChanged = [this] { emit liveChanged(); };
    channel_.onReconnect = [this] { return reconnect(); };
    if (auto couple = Settings::optionalString(profile_.key(kCreatorOfKey))) {
        creatorOf_ = *couple;
        creator_ = Settings::boolean(profile_.key(kIsCreatorKey));
    }
}

CoupleCloud::~CoupleCloud() = default;

std::optional<QString> CoupleCloud::myID() const {
    if (!session()) return std::nullopt;
    return session()->userID;
}

std::optional<bool> CoupleCloud::isCreator() const {
    // An answer remembered for another couple is as good as none: callers get nullopt until the
    // current couple and its creator are both known.
    if (!coupleID_ || creatorOf_ != coupleID_) return std::nullopt;
    return creator_;
}

void CoupleCloud::rememberCreator(const QString& coupleID, bool creator) {
    creatorOf_ = coupleID;
    creator_ = creator;
    Settings::set(profile_.key(kCreatorOfKey), coupleID);
    Settings::set(profile_.key(kIsCreatorKey), creator);
}

bool CoupleCloud::pairedKnown() const {
    return Settings::boolean(profile_.key(kPairedKnownKey));
}

void CoupleCloud::setPairedKnown(bool known) {
    Settings::set(profile_.key(kPairedKnownKey), known);
}

// Settings holds the id as a double, which is exact for whole numbers up to 2^53.
qint64 CoupleCloud::lastEventID() const {
    return qint64(Settings::number(lastKey_));
}

void CoupleCloud::setLastEventID(qint64 id) {
    Settings::set(lastKey_, double(id));
}

void CoupleCloud::setStatus(Status status) {
    status_ = std::move(status);
    if (status_.value == Status::Case::paired) {
        Settings::remove(profile_.key("accountReset"));
        Settings::remove(profile_.key("partnerLeft"));
    }
    // Nothing is left to wait for once the client has no pair: polling on
    // would only keep asking the backend every 4 s.
    if (status_.value == Status::Case::unpaired) pairing_.stopWaiting();
    // Offline says nothing about the pair, so the flag from the last answer stays and canSend()
    // can still accept moments after a launch without network. Waiting and unpaired clear it. The
    // signal goes out only when the flag flips.
    if (status_.value != Status::Case::offline) {
        const bool paired = status_.value == Status::Case::paired;
        if (paired != pairedKnown()) {
            setPairedKnown(paired);
            emit NotificationHub::shared().vendrixCharacterChanged();
        }
    }
    emit statusChanged();
}

void CoupleCloud::setPartnerName(std::optional<QString> name) {
    partnerName_ = std::move(name);
    emit partnerNameChanged();
}

void CoupleCloud::setInviteExpires(std::optional<QDateTime> date) {
    inviteExpires_ = std::move(date);
    emit inviteExpiresChanged();
}

void CoupleCloud::loadSession() {
    keeper_.load();
}

void CoupleCloud::start() {
    // The shell starts the client; a self-test may ask again without harm.
    if (started_) return;
    started_ = true;
    // The order matters: refresh() signs with the loaded session and, once paired, flushes the
    // loaded queue.
    loadSession();
    loadQueue();
    refresh();
    fallback_.start(kFallbackSeconds, [this] { fallbackTick(); });
}

Task<void> CoupleCloud::fallbackTick() {
    // A launch without network would otherwise stay offline until a pairing
    // action or the next launch; retrying here lets the client find the
    // backend once it is reachable.
    if (status_.value == Status::Case::offline) co_await refresh();
    co_await catchUp();
    co_await flush();
    ++ticks_;
    if (ticks_ % 5 == 0) co_await verifyMembership();
}

void CoupleCloud::refreshFailed(const CloudError& error) {
    CloudTest::log("cloud refresh error: " + error.text());
    // With a session in hand a failure proves nothing about the pair, and the status stays as it
    // was; without one the client is offline, which makes the fallback tick refresh again.
    setStatus(session() ? status_ : Status::offline());
    if (!queue_.entries().isEmpty()) retrySoon();
}

Task<void> CoupleCloud::refresh() {
    const auto ensured = co_await ensureSession();
    if (!ensured) {
        refreshFailed(ensured.error());
        co_return;
    }
    const auto members = co_await jsonRows("GET", "/rest/v1/members?select=user_id,name,couple_id");
    if (!members) {
        refreshFailed(members.error());
        co_return;
    }
    const std::optional<QString> me = myID();
    const auto isMe = [&me](const QJsonObject& row) {
        const QJsonValue id = row.value("user_id");
        return me && id.isString() && id.toString() == *me;
    };

    const QJsonObject* mine = nullptr;
    for (const QJsonObject& row : *members) {
        if (isMe(row)) {
            mine = &row;
            break;
        }
    }
    if (!mine || !mine->value("couple_id").isString()) {
        // Read before setStatus(), which overwrites both the status and the known flag. The
        // partner counts as gone only if a complete pair was last known and this client is not
        // leaving by itself: a launch offline with the flag set, followed by a member row without
        // couple_id, gives true; a client that was still waiting for its partner gives false.
        const bool partnerGone =
            !pairing_.leaving && (status_.value == Status::Case::paired ||
                                  (status_.value == Status::Case::offline && pairedKnown()));
        coupleID_.reset();
        setStatus(Status::unpaired());
        disconnect();
        if (partnerGone) pairing_.partnerDidLeave();
        co_return;
    }

    const QString couple = mine->value("couple_id").toString();
    // Must come before coupleID_ is set. No couple held and no event seen is taken to mean that
    // this client has just entered the pair, so older events are skipped; after a restart with a
    // last id of 42 the events from 43 on are fetched instead.
    const bool newlyPaired = !coupleID_ && lastEventID() == 0;
    coupleID_ = couple;
    const auto storedCouple = Settings::optionalString(profile_.key("dataCouple"));
    // The callback runs before the new id is stored, so being interrupted in between makes it run
    // again at the next refresh. A first pairing has no stored couple and does not trigger it.
    if (storedCouple && *storedCouple != couple && onCoupleChanged) onCoupleChanged();
    if (!storedCouple || *storedCouple != couple) Settings::set(profile_.key("dataCouple"), couple);

    const auto creators = co_await jsonRows("GET", "/rest/v1/vendrix?select=created_by");
    // A failed or empty answer is passed over: what was remembered stays, and isCreator() ignores
    // it if it belongs to another couple.
    if (creators && !creators->isEmpty()) {
        const QJsonValue createdBy = creators->first().value("created_by");
        const auto id = myID();
        if (createdBy.isString()) rememberCreator(couple, id && createdBy.toString() == *id);
    }

    const QJsonObject* partner = nullptr;
    for (const QJsonObject& row : *members) {
        if (!isMe(row)) {
            partner = &row;
            break;
        }
    }
    // A member without a partner is waiting. coupleID_ is already held, and as long as it stays
    // set, the refresh that finds the partner is not newlyPaired and skips no events.
    if (!partner) {
        const auto invite =
            co_await jsonRows("GET", "/rest/v1/vendrix?select=invite_code,invite_expires_at");
        if (!invite) {
            refreshFailed(invite.error());
            co_return;
        }
        const QJsonObject row = invite->isEmpty() ? QJsonObject() : invite->first();
        const QString code = row.value("invite_code").toString();
        setInviteExpires(parseDate(row.value("invite_expires_at").toString()));
        setStatus(Status::waiting(code));
        pairing_.startWaiting();
        co_return;
    }

    const QString name = trimBlanks(partner->value("name").toString());
    setPartnerName(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    if (!name.isEmpty() && !CloudTest::active()) Settings::set("partnerName", name);

    const bool wasPaired = status_.value == Status::Case::paired;
    if (!wasPaired) {
        setStatus(Status::paired());
        pairing_.stopWaiting();
        emit NotificationHub::shared().vendrixDataChanged();
    }
    // Before connecting: catchUp() starts at the last event id, and with 0 it would play the
    // pair's whole history.
    if (newlyPaired) co_await skipHistory();
    connect();
    co_await catchUp();
    co_await flush();
    // wasPaired was taken before the status changed, so these run on entering the paired state,
    // not on each later refresh.
    if (!wasPaired) {
        if (onConnected) co_await onConnected();
        co_await syncPartnerCharacter(false);
    }
}

Task<void> CoupleCloud::verifyMembership() {
    if (status_.value != Status::Case::paired || !coupleID_) co_return;
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/my_couple", .body = QJsonObject()};
    const auto answer = co_await request(call);
    // Only a readable answer that differs from the held couple leads to a refresh, a null one
    // included; a failed request is no sign of having lost the pair.
    if (!answer) co_return;
    const auto value = Json::parse(*answer);
    if (!value) co_return;
    if (value->isString() && coupleID_ && value->toString() == *coupleID_) co_return;
    co_await refresh();
}

bool CoupleCloud::canSend() const {
    return isPaired() || (status_.value == Status::Case::offline && pairedKnown());
}

SendOutcome CoupleCloud::sendOutcome() const {
    // The order decides what the user is told: no pair first, then a queue that reports itself
    // unsaved, then whether the moment can go now. Only a trouble that needs someone to act gets a
    // text of its own.
    if (!canSend()) return SendOutcome::notPaired();
    if (queue_.unsaved()) return SendOutcome::unsaved();
    if (isPaired() && reachable()) return SendOutcome::queued();
    return trouble_ == CloudTrouble::none || trouble_ == CloudTrouble::unreachable
               ? SendOutcome::waiting()
               : SendOutcome::waiting(CloudTroubles::waiting(trouble_));
}

SendOutcome CoupleCloud::send(EventKind kind, const CloudPayload& payload,
                              std::optional<QByteArray> photo, std::optional<QByteArray> audio) {
    // The outcome is judged before queuing, and a moment that would not reach the partner is not
    // queued. The caller gets its answer without awaiting flush().
    SendOutcome outcome = sendOutcome();
    if (!outcome.reachesPartner()) return outcome;
    const bool saved = queue_.append(Pending{.id = Json::newUuid(),
                                             .kind = EventKinds::wire(kind),
                                             .payload = payload,
                                             .photo = std::move(photo),
                                             .audio = std::move(audio),
                                             .created = RunLoop::now()});
    // Kept in memory and tried again, but not said to be on its way.
    if (!saved) {
        outcome = SendOutcome::unsaved();
        retrySoon();
    }
    flush();
    return outcome;
}

Task<void> CoupleCloud::flush() {
    co_await queue_.flush();
    // Entries left although the backend answers wait for a later flush, at the latest from the
    // fallback tick; the short retry is for outages.
    if (!queue_.entries().isEmpty() && (!reachable() || status_.value == Status::Case::offline))
        retrySoon();
}

void CoupleCloud::retrySoon() {
    // What the user or the server's owner must set right is tried again by
    // the fallback timer, not every few seconds.
    const bool passing = trouble_ == CloudTrouble::none || trouble_ == CloudTrouble::unreachable;
    // A running timer is left alone, so repeated calls neither stack retries nor push the next one
    // back.
    if (retry_.isActive() || !canSend() || !passing) return;
    retry_.startOnce(kRetrySeconds, [this] {
        // Still offline since launch: only a refresh finds the pair again.
        if (status_.value == Status::Case::offline) {
            refresh();
        } else {
            flush();
        }
    });
}

void CoupleCloud::setTrouble(CloudTrouble trouble) {
    if (trouble == trouble_) return;
    const bool wasReachable = reachable();
    trouble_ = trouble;
    // Said once per change, for whoever looks after the installation.
    if (trouble != CloudTrouble::none) logLine("cloud: " + CloudTroubles::detail(trouble));
    emit reachableChanged();
    if (!reachable()) {
        if (!queue_.entries().isEmpty()) retrySoon();
        return;
    }
    if (wasReachable) return;
    // The queued flush below takes over from the pending retry.
    retry_.stop();
    // Back after an outage: the channel need not wait out a back-off grown
    // meanwhile, and what waits goes now. Queued, since this runs inside the
    // exchange that answered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            channel_.reconnectNow();
            flush();
        },
        Qt::QueuedConnection);
}

void CoupleCloud::loadQueue() {
    queue_.load();
}

void CoupleCloud::saveQueue() {
    queue_.save();
}

Task<void> CoupleCloud::catchUp() {
    if (!isPaired() || !coupleID_) co_return;
    // The mark is taken before the request, so caughtUp() is told of the join these rows were
    // asked under, even if the channel joins again meanwhile. After a failed request it is not
    // told at all.
    const std::optional<int> mark = channel_.joinMark();
    // Ascending ids are required, because handle() drops ids at or below the last one. From 42,
    // the rows 43 and 44 both pass; with 44 first, 43 would be lost.
    const auto rows = co_await jsonRows(
        "GET", "/rest/v1/events?couple_id=eq." + percentEncoded(*coupleID_) + "&id=gt." +
                   QString::number(lastEventID()) +
                   "&order=id.asc&select=id,sender,kind,payload,photo_path,created_at");
    if (!rows) co_return;
    for (const QJsonObject& row : *rows) handle(row);
    channel_.caughtUp(mark);
}

Task<void> CoupleCloud::skipHistory() {
    if (!coupleID_) co_return;
    const auto rows =
        co_await jsonRows("GET", "/rest/v1/events?couple_id=eq." + percentEncoded(*coupleID_) +
                                     "&select=id&order=id.desc&limit=1");
    if (!rows || rows->isEmpty()) co_return;
    const QJsonValue id = rows->first().value("id");
    // Accepts whole numbers only: for 7.5 toInteger() falls back to 0, the comparison fails and
    // the last id stays.
    if (id.isDouble() && id.toDouble() == double(id.toInteger())) setLastEventID(id.toInteger());
}

bool CoupleCloud::ownAttachment(const QString& path) const {
    // Only what our own pair's sender stores: "<pair id>/<UUID>.jpg|.m4a".
    // Anything else in a received row is not fetched, and never deleted.
    static const QRegularExpression form(
        R"(^([^/]+)/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\.(jpg|m4a)$)");
    const auto match = form.match(path);
    return coupleID_ && match.hasMatch() && match.captured(1) == *coupleID_;
}

Task<std::optional<QByteArray>> CoupleCloud::takePhoto(QString path) {
    if (!ownAttachment(path)) co_return std::nullopt;
    const QString couple = path.section('/', 0, 0), name = path.section('/', 1);
    const CloudRequest download{.path = "/storage/v1/object/authenticated/surprises/" +
                                        percentEncoded(couple) + "/" + percentEncoded(name)};
    const auto data = co_await request(download);
    // The stored object is deleted only once its bytes are here; a failed download leaves it for
    // another try. The outcome of the deletion does not matter to the caller, who gets the photo
    // either way.
    if (!data) co_return std::nullopt;
    const CloudRequest remove{.method = "DELETE",
                              .path = "/storage/v1/object/surprises",
                              .body = QJsonObject{{"prefixes", QJsonArray{path}}}};
    co_await request(remove);
    co_return *data;
}

Task<CloudResult<QByteArray>> CoupleCloud::request(CloudRequest request) {
    return keeper_.request(std::move(request));
}

Task<CloudResult<QJsonValue>> CoupleCloud::json(QString method, QString path) {
    return keeper_.json(std::move(method), std::move(path));
}

Task<CloudResult<QList<QJsonObject>>> CoupleCloud::jsonRows(QString method, QString path) {
    return keeper_.jsonRows(std::move(method), std::move(path));
}

std::optional<QDateTime> CoupleCloud::parseDate(const QString& text) {
    static const QRegularExpression form(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)");
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Padded and cut to milliseconds: "5" becomes 500, "123456" becomes 123 and no fraction
    // becomes 0.
    const QString fraction = (m.captured(7) + "000").left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
    // The pattern fixes the shape, not the ranges: 2024-02-30 passes it and is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    if (const QString zone = m.captured(8); zone != "Z") {
        const int hours = zone.mid(1, 2).toInt(), minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // +02:30 gives 2 * 3600 + 30 * 60 = 9000 seconds, so 12:00 there becomes 09:30 UTC; a
        // minus sign turns the offset round.
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith('-') ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

void CoupleCloud::connect() {
    // An open channel is kept, so refresh() and reconnect() can both call this without checking.
    if (channel_.isOpen()) return;
    if (!isPaired() || !coupleID_ || !session()) return;
    channel_.open(session()->accessToken);
}

void CoupleCloud::disconnect() {
    channel_.close();
}

void CoupleCloud::process(const QString& text) {
    channel_.process(text);
}

Task<void> CoupleCloud::reconnect() {
    if (!isPaired()) co_return;
    // Renewed first if due, since connect() opens the channel with the session's access token.
    co_await ensureSession();  // a failure leaves the session that is held
    connect();
    co_await catchUp();
    co_await flush();
}

void CoupleCloud::handle(const QJsonObject& row) {
    const QJsonValue idValue = row.value("id");
    if (!idValue.isDouble() || idValue.toDouble() != double(idValue.toInteger())) return;
    const qint64 id = idValue.toInteger();
    if (id <= lastEventID()) return;
    // Raised before the row is looked at, so a row that is passed over below, be it our own,
    // malformed or of unknown kind, is not asked for again.
    setLastEventID(id);

    const QJsonValue sender = row.value("sender");
    const std::optional<QString> from =
        sender.isString() ? std::optional<QString>(sender.toString()) : std::nullopt;
    // The query in catchUp() does not filter by sender, so our own moments come back too and must
    // not be played here.
    if (from == myID()) return;
    const QJsonValue kind = row.value("kind");
    if (!kind.isString()) return;
    // One moment may have become two rows: a request whose answer was lost
    // is sent again, by the network layer or by the next flush. The
    // partner's moments go out one at a time, so the copy follows its
    // original directly.
    const QJsonValue entry = row.value("payload").toObject().value(CloudSendQueue::kEntryMember);
    if (entry.isString()) {
        const QString lastEntryKey = profile_.key("cloudLastEntry");
        // The last entry is kept in Settings, so a copy arriving after a restart is still
        // recognised.
        if (entry.toString() == Settings::string(lastEntryKey)) return;
        Settings::set(lastEntryKey, entry.toString());
    }

    CloudPayload payload;
    if (row.contains("payload")) {
        // An unreadable payload becomes an empty one; the event itself is still delivered.
        payload = CloudPayload::fromJson(row.value("payload")).value_or(CloudPayload{});
    }
    CloudTest::log("CLOUD RECEIVED " + kind.toString());
    // A kind from a newer build has nothing here to play it: seen, and passed by.
    const EventKindInfo* known = EventKinds::find(kind.toString());
    if (!known) return;

    // Leaving is handled by pairing_ alone and does not reach onEvent, while a character change
    // starts a forced sync and is also passed on.
    if (known->kind == EventKind::left) {
        pairing_.confirmPartnerLeft();
        return;
    }
    if (known->kind == EventKind::character) syncPartnerCharacter(true);

    CloudEvent event{.id = id, .kind = known->kind, .payload = payload};
    if (const QJsonValue at = row.value("created_at"); at.isString()) {
        event.sentAt = parseDate(at.toString());
    }
    const QJsonValue path = row.value("photo_path");
    if (path.isString() && ownAttachment(path.toString())) event.photoPath = path.toString();
    if (entry.isString()) event.entry = Json::uuid(entry);
    if (onEvent) onEvent(event);
}

Task<CloudResult<QString>> CoupleCloud::createInvite(QString name) {
    return pairing_.createInvite(std::move(name));
}

Task<CloudResult<void>> CoupleCloud::join(QString text, QString name) {
    return pairing_.join(std::move(text), std::move(name));
}

Task<CloudResult<QString>> CoupleCloud::renewInvite() {
    return pairing_.renewInvite();
}

QString CoupleCloud::code(const QString& from) {
    return CloudPairing::code(from);
}

Task<void> CoupleCloud::leave() {
    return pairing_.leave();
}

void CoupleCloud::setMyName(const QString& name) {
    pairing_.setMyName(name);
}

bool CoupleCloud::accountWasReset() {
    return Settings::boolean(Storage::key("accountReset"));
}

bool CoupleCloud::partnerLeft() {
    return Settings::boolean(Storage::key("partnerLeft"));
}

Task<bool> CoupleCloud::report(QString kind, QString reason, std::optional<QString> excerpt) {
    // A report works without a complete pair: it needs a session, signed up if necessary, and
    // names the couple only when one is held.
    const auto ensured = co_await ensureSession();
    if (!ensured || !session()) co_return false;
    QJsonObject body{{"reporter", session()->userID},
                     {"kind", kind},
                     {"reason", TextLimits::cut(reason, TextLimits::reason)}};
    if (coupleID_) body["couple_id"] = *coupleID_;
    // Few letters, but each may carry many marks: bounded in both.
    if (excerpt) {
        body["excerpt"] =
            TextLimits::cut(firstCharacters(*excerpt, kExcerptCharacters), TextLimits::excerpt);
    }
    // Requests are built before the co_await: GCC 12 mishandles braced
    // temporaries inside a co_await expression.
    const CloudRequest call{.method = "POST",
                            .path = "/rest/v1/reports",
                            .raw = Json::serialize(body),
                            .headers = {{"Prefer", "return=minimal"}}};
    const auto sent = co_await request(call);
    co_return sent.ok();
}

Task<bool> CoupleCloud::deleteAccount() {
    // Raised for the whole request, so a refresh that meanwhile finds no couple does not announce
    // that the partner left. The local reset comes only after the backend has confirmed; a failure
    // keeps the session and the pair.
    pairing_.leaving = true;
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/delete_my_account", .body = QJsonObject()};
    const auto deleted = co_await request(call);
    if (deleted) resetLocal();
    pairing_.leaving = false;
    co_return deleted.ok();
}

void CoupleCloud::resetLocal() {
    disconnect();
    pairing_.stopWaiting();
    keeper_.clear();
    coupleID_.reset();
    setPartnerName(std::nullopt);
    // Together with the emptied coupleID_, a last id of 0 makes the next couple that refresh()
    // finds count as new, so its older events are skipped.
    setLastEventID(0);
    // setStatus() also clears the known flag, so canSend() refuses from here on.
    setStatus(Status::unpaired());
    emit NotificationHub::shared().vendrixDataChanged();
}

Task<bool> CoupleCloud::registerDevice(QString token, bool sandbox, std::optional<QString> live) {
    QJsonObject body{{"p_token", token}, {"p_sandbox", sandbox}, {"p_lang", Lang::code()}};
    if (live) body["p_live"] = *live;
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/register_device", .raw = Json::serialize(body)};
    const auto sent = co_await request(call);
    if (!sent) CloudTest::log("device register error: " + sent.error().text());
    co_return sent.ok();
}

Task<CloudResult<void>> CoupleCloud::putState(QString key, QByteArray value) {
    if (!coupleID_ || !session()) co_return CloudError::server("Çift yok");
    // Parsed so that the value goes into the row as JSON and not as a quoted string; text that
    // does not parse is refused before any request.
    const auto parsed = Json::parse(value);
    if (!parsed) co_return CloudError::json(QStringLiteral("invalid JSON"));
    const QJsonObject row{{"couple_id", *coupleID_},
                          {"key", key},
                          {"value", *parsed},
                          {"updated_by", session()->userID}};
    // The conflict target is the couple and the key together, so a second write replaces the
    // existing row instead of failing: one row per couple and key.
    const CloudRequest upsert{
        .method = "POST",
        .path = "/rest/v1/shared_state?on_conflict=couple_id,key",
        .raw = Json::serialize(row),
        .contentType = "application/json",
        .headers = {{"Prefer", "resolution=merge-duplicates,return=minimal"}}};
    const auto written = co_await request(upsert);
    if (!written) co_return written.error();
    co_return {};
}

Task<std::optional<CoupleCloud::StateRow>> CoupleCloud::getState(QString key) {
    if (!coupleID_) co_return std::nullopt;
    const auto rows = co_await jsonRows(
        "GET", "/rest/v1/shared_state?couple_id=eq." + percentEncoded(*coupleID_) + "&key=eq." +
                   percentEncoded(key) + "&select=value,updated_at");
    // A failed request, a missing row and a value of the wrong type all give nullopt, and the
    // caller cannot tell them apart.
    if (!rows || rows->isEmpty()) co_return std::nullopt;
    const QJsonValue value = rows->first().value("value");
    if (!value.isObject() && !value.isArray()) co_return std::nullopt;
    const QJsonValue updated = rows->first().value("updated_at");
    std::optional<QDateTime> at;
    if (updated.isString()) at = parseDate(updated.toString());
    // Unknown: the distant past, so every record made here survives a merge.
    co_return StateRow{Json::serialize(value),
                       at.value_or(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()))};
}

Task<void> CoupleCloud::syncPartnerCharacter(bool force) {
    if (partnerCharacterSync) co_await partnerCharacterSync(force);
}
