#include "cloud/CoupleCloud.h"

#include "platform/Storage.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"

#include <QChar>
#include <QDir>
#include <QNetworkAccessManager>

namespace {

const char* kCreatorOfKey = "creatorOf";
const char* kIsCreatorKey = "isCreator";
constexpr double kFallbackSeconds = 60;

// Spaces and tabs at both ends, the Unicode space separators included.
QString trimBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c == '\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

QString CloudProfile::file(const QString& name) const {
    if (folder.isEmpty()) return Storage::folder() + "/" + key(name) + ".json";
    QDir().mkpath(folder);
    return folder + "/" + key(name) + ".json";
}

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
    static CoupleCloud* cloud = new CoupleCloud;
    return *cloud;
}

CoupleCloud::CoupleCloud(CloudBackend backend, QObject* parent)
    : CoupleCloud(std::move(backend), CloudProfile::current(), parent) {}

CoupleCloud::CoupleCloud(CloudBackend backend, CloudProfile profile, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      profile_(std::move(profile)),
      lastKey_(profile_.key("cloudLastEventID")) {
    if (auto couple = Settings::optionalString(profile_.key(kCreatorOfKey))) {
        creatorOf_ = *couple;
        creator_ = Settings::boolean(profile_.key(kIsCreatorKey));
    }
}

CoupleCloud::~CoupleCloud() = default;

QNetworkAccessManager& CoupleCloud::network() {
    // The process's one HTTP session, shared by every client instance.
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    return *manager;
}

std::optional<QString> CoupleCloud::myID() const {
    if (!session_) return std::nullopt;
    return session_->userID;
}

std::optional<bool> CoupleCloud::isCreator() const {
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
    if (status_.value == Status::Case::unpaired) waitTimer_.stop();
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

void CoupleCloud::setLive(bool live) {
    live_ = live;
    emit liveChanged();
}

void CoupleCloud::loadSession() {
    session_ = SessionStore::load(profile_.file("session"));
}

void CoupleCloud::start() {
    // The shell starts the client; a self-test may ask again without harm.
    if (started_) return;
    started_ = true;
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
    CloudTest::log("cloud refresh error: " + error.description());
    setStatus(session_ ? status_ : Status::offline());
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
        const bool partnerGone =
            !leaving_ &&
            (status_.value == Status::Case::paired ||
             (status_.value == Status::Case::offline && pairedKnown()));
        coupleID_.reset();
        setStatus(Status::unpaired());
        disconnect();
        if (partnerGone) partnerDidLeave();
        co_return;
    }

    const QString couple = mine->value("couple_id").toString();
    const bool newlyPaired = !coupleID_ && lastEventID() == 0;
    coupleID_ = couple;
    const auto storedCouple = Settings::optionalString(profile_.key("dataCouple"));
    if (storedCouple && *storedCouple != couple && onCoupleChanged) onCoupleChanged();
    if (!storedCouple || *storedCouple != couple) Settings::set(profile_.key("dataCouple"), couple);

    const auto creators = co_await jsonRows("GET", "/rest/v1/vendrix?select=created_by");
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
        startWaiting();
        co_return;
    }

    const QString name = trimBlanks(partner->value("name").toString());
    setPartnerName(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    if (!name.isEmpty() && !CloudTest::active()) Settings::set("partnerName", name);

    const bool wasPaired = status_.value == Status::Case::paired;
    if (!wasPaired) {
        setStatus(Status::paired());
        waitTimer_.stop();
        emit NotificationHub::shared().vendrixDataChanged();
    }
    if (newlyPaired) co_await skipHistory();
    connect();
    co_await catchUp();
    co_await flush();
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
    if (!answer) co_return;
    const auto value = Json::parse(*answer);
    if (!value) co_return;
    if (value->isString() && coupleID_ && value->toString() == *coupleID_) co_return;
    co_await refresh();
}
