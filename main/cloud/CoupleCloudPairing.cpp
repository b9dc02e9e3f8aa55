// Pairing and membership calls: invites, joining, leaving and the partner's
// leaving.
#include "cloud/CoupleCloud.h"

#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Lang.h"

namespace {

constexpr double kWaitPollSeconds = 4;
constexpr double kLeftRowHeadStartSeconds = 0.7;
constexpr double kConfirmRoundSeconds = 1.5;
constexpr int kConfirmRounds = 5;

}  // namespace

// Calls a server function whose answer must be one JSON string, such as "AB12". A failed request
// passes its own error on, while unreadable JSON and any other JSON type become errors here, so
// callers get either a string or an error.
Task<CloudResult<QString>> CoupleCloud::rpc(QString name, QJsonObject args) {
    const CloudRequest call{.method = "POST", .path = "/rest/v1/rpc/" + name, .body = args};
    const auto answer = co_await request(call);
    if (!answer) co_return answer.error();
    const auto value = Json::parse(*answer);
    if (!value) co_return CloudError::json(QStringLiteral("invalid JSON"));
    if (!value->isString()) co_return CloudError::server(T("Beklenmeyen yanıt"));
    co_return value->toString();
}

// The refresh brings the status up to date before the code is handed out. It cannot fail, so a
// created invite is returned in any case.
Task<CloudResult<QString>> CoupleCloud::createInvite(QString name) {
    const auto ensured = co_await ensureSession();
    if (!ensured) co_return ensured.error();
    const QJsonObject args{{"p_name", name}};
    const auto code = co_await rpc("create_couple", args);
    if (!code) co_return code.error();
    co_await refresh();
    co_return *code;
}

Task<CloudResult<void>> CoupleCloud::join(QString text, QString name) {
    const auto ensured = co_await ensureSession();
    if (!ensured) co_return ensured.error();
    const QJsonObject args{{"p_code", code(text)}, {"p_name", name}};
    // Only success counts here; the returned string is not used.
    const auto joined = co_await rpc("join_couple", args);
    if (!joined) co_return joined.error();
    // The refresh then counts the pair as new and skips its history.
    setLastEventID(0);
    co_await refresh();
    co_return {};
}

Task<CloudResult<QString>> CoupleCloud::renewInvite() {
    const auto code = co_await rpc("renew_invite", QJsonObject());
    if (!code) co_return code.error();
    co_await refresh();
    co_return *code;
}

// "x/y/ab-12c/" gives "AB12C": the empty piece after the last slash is skipped and the hyphen
// dropped. Text without letters or digits gives an empty code.
QString CoupleCloud::code(const QString& from) {
    const QStringList pieces = from.split('/', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? from : pieces.last();
    QString out;
    // Walking whole code points keeps a character outside the basic plane from being tested as two
    // surrogates. toUpper() ignores the system locale, so "i" becomes "I" under Turkish settings
    // too.
    for (const char32_t c : last.toUpper().toUcs4()) {
        if (QChar::isLetterOrNumber(c)) out += QString::fromUcs4(&c, 1);
    }
    return out;
}

void CoupleCloud::startWaiting() {
    // A running timer is left alone, so repeated calls cannot keep pushing the next refresh back.
    if (waitTimer_.isActive()) return;
    waitTimer_.start(kWaitPollSeconds, [this] { refresh(); });
}

// Tells the partner, ends the pair on the server, then clears the local state whatever the two
// requests answered. Unlike resetLocal() it keeps the session, so the same account can pair again.
Task<void> CoupleCloud::leave() {
    leaving_ = true;
    // The row needs the pair id and the user id, so it is sent before they are cleared; without a
    // complete pair there is nobody to tell.
    if (isPaired() && coupleID_ && session_) {
        const CloudRequest left{.method = "POST",
                                .path = "/rest/v1/events",
                                .body = QJsonObject{{"couple_id", *coupleID_},
                                                    {"sender", session_->userID},
                                                    {"kind", "left"}},
                                .headers = {{"Prefer", "return=minimal"}}};
        co_await request(left);
        // The partner's channel gets the row before the pair and its rows go.
        co_await Delay(kLeftRowHeadStartSeconds, this);
    }
    const CloudRequest end{
        .method = "POST", .path = "/rest/v1/rpc/leave_couple", .body = QJsonObject()};
    co_await request(end);

    // Entries still waiting belong to the old pair and must not reach the next one.
    emptyQueue();
    Settings::remove(profile_.key("partnerLeft"));
    disconnect();
    coupleID_.reset();
    setPartnerName(std::nullopt);
    setLastEventID(0);
    setStatus(Status::unpaired());
    emit NotificationHub::shared().vendrixDataChanged();
    leaving_ = false;
}

// The partner's leave() sends its row about 0.7 s before it ends the pair, so a refresh made at
// once could still find the pair complete. Each round therefore waits 1.5 s first, and the first
// refresh that shows no pair ends the loop. After five rounds, at least 7.5 s, it gives up and
// leaves the status as last read.
Task<void> CoupleCloud::confirmPartnerLeft() {
    for (int round = 0; round < kConfirmRounds; ++round) {
        co_await Delay(kConfirmRoundSeconds, this);
        co_await refresh();
        if (!isPaired()) co_return;
    }
}

// Saving the empty list matters as much as clearing it: loadQueue() would otherwise bring the old
// entries back.
void CoupleCloud::emptyQueue() {
    queue_.clear();
    saveQueue();
}

void CoupleCloud::partnerDidLeave() {
    emptyQueue();
    setPartnerName(std::nullopt);
    setLastEventID(0);
    emit NotificationHub::shared().vendrixDataChanged();
    // After an account reset the data is still cleared and announced, but the departure is neither
    // recorded nor reported through the callback.
    if (Settings::boolean(profile_.key("accountReset"))) return;
    // Recorded before the callback runs; leave() removes the setting again.
    Settings::set(profile_.key("partnerLeft"), true);
    if (onPartnerLeft) onPartnerLeft();
}

void CoupleCloud::setMyName(const QString& name) {
    if (!session_) return;
    // The filter limits the change to this user's own member row. Nobody waits for the answer, so
    // a failed rename goes unreported.
    const CloudRequest rename{
        .method = "PATCH",
        .path = "/rest/v1/members?user_id=eq." + percentEncoded(session_->userID),
        .body = QJsonObject{{"name", name}}};
    request(rename);
}

bool CoupleCloud::accountWasReset() {
    return Settings::boolean(Storage::key("accountReset"));
}

bool CoupleCloud::partnerLeft() {
    return Settings::boolean(Storage::key("partnerLeft"));
}
