/*
 * Turns the steps of a pair's life into backend calls and applies their outcome to the CoupleCloud
 * it holds by reference. Opening, joining and renewing go through one helper that expects a string
 * back, then refresh the client so its state follows the server. Leaving tells the partner first,
 * ends the pair on the server and then wipes the local traces.
 */
#include "cloud/CloudPairing.h"

#include "cloud/CoupleCloud.h"
#include "cloud/TextLimits.h"
#include "platform/EventKind.h"
#include "platform/Json.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"

namespace {

constexpr double kWaitPollSeconds = 4;
constexpr double kLeftRowHeadStartSeconds = 0.7;
constexpr double kConfirmRoundSeconds = 1.5;
constexpr int kConfirmRounds = 5;

}  // namespace

CloudPairing::CloudPairing(CoupleCloud& cloud) : cloud_(cloud) {}

// The answer must be a bare JSON string: "AB12" in quotes yields AB12, while null, a number or an
// object becomes a server error.
Task<CloudResult<QString>> CloudPairing::rpc(QString name, QJsonObject args) {
    const CloudRequest call{.method = "POST", .path = "/rest/v1/rpc/" + name, .body = args};
    const auto answer = co_await cloud_.request(call);
    if (!answer) co_return answer.error();
    const auto value = Json::parse(*answer);
    if (!value) co_return CloudError::json(QStringLiteral("invalid JSON"));
    if (!value->isString()) co_return CloudError::server(T("Beklenmeyen yanıt"));
    co_return value->toString();
}

Task<CloudResult<QString>> CloudPairing::createInvite(QString name) {
    const auto ensured = co_await cloud_.ensureSession();
    if (!ensured) co_return ensured.error();
    // A name stored before names were bounded is sent cut, not refused.
    const QJsonObject args{{"p_name", TextLimits::cut(name, TextLimits::name)}};
    const auto code = co_await rpc("create_couple", args);
    if (!code) co_return code.error();
    co_await cloud_.refresh();
    co_return *code;
}

Task<CloudResult<void>> CloudPairing::join(QString text, QString name) {
    const auto ensured = co_await cloud_.ensureSession();
    if (!ensured) co_return ensured.error();
    const QJsonObject args{{"p_code", code(text)},
                           {"p_name", TextLimits::cut(name, TextLimits::name)}};
    const auto joined = co_await rpc("join_couple", args);
    if (!joined) co_return joined.error();
    // The refresh then counts the pair as new and skips its history.
    cloud_.setLastEventID(0);
    co_await cloud_.refresh();
    co_return {};
}

Task<CloudResult<QString>> CloudPairing::renewInvite() {
    const auto code = co_await rpc("renew_invite", QJsonObject());
    if (!code) co_return code.error();
    co_await cloud_.refresh();
    co_return *code;
}

// Example: "join/ab-12/" splits into "join" and "ab-12", the trailing slash adding no piece, and
// gives "AB12". Text made only of slashes has no pieces and ends up empty.
QString CloudPairing::code(const QString& from) {
    const QStringList pieces = from.split('/', Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? from : pieces.last();
    QString out;
    // Walks whole code points, so a surrogate pair is judged as one character.
    for (const char32_t c : last.toUpper().toUcs4()) {
        if (QChar::isLetterOrNumber(c)) out += QString::fromUcs4(&c, 1);
    }
    return out;
}

void CloudPairing::startWaiting() {
    // A repeated call keeps the running interval rather than starting it over.
    if (waitTimer_.isActive()) return;
    waitTimer_.start(kWaitPollSeconds, [this] { cloud_.refresh(); });
}

// Neither request's answer is checked, so the local side is cleared even when the backend can't be
// reached.
Task<void> CloudPairing::leave() {
    leaving = true;
    if (cloud_.isPaired() && cloud_.coupleID() && cloud_.session()) {
        const CloudRequest left{.method = "POST",
                                .path = "/rest/v1/events",
                                .body = QJsonObject{{"couple_id", *cloud_.coupleID()},
                                                    {"sender", cloud_.session()->userID},
                                                    {"kind", EventKinds::wire(EventKind::left)}},
                                .headers = {{"Prefer", "return=minimal"}}};
        co_await cloud_.request(left);
        // The partner's channel gets the row before the pair and its rows go.
        co_await Delay(kLeftRowHeadStartSeconds, &cloud_);
    }
    const CloudRequest end{
        .method = "POST", .path = "/rest/v1/rpc/leave_couple", .body = QJsonObject()};
    co_await cloud_.request(end);

    // The queue delivers to whichever pair is current when it runs, so entries left here would go
    // to the next partner.
    cloud_.queue_.clear();
    Settings::remove(cloud_.profile_.key("partnerLeft"));
    cloud_.disconnect();
    cloud_.coupleID_.reset();
    cloud_.setPartnerName(std::nullopt);
    cloud_.setLastEventID(0);
    cloud_.setStatus(CoupleCloud::Status::unpaired());
    emit NotificationHub::shared().vendrixDataChanged();
    leaving = false;
}

Task<void> CloudPairing::confirmPartnerLeft() {
    // Five rounds of a 1.5 s pause and a refresh, at least 7.5 s in all; it stops early once
    // unpaired and otherwise ends without a report.
    for (int round = 0; round < kConfirmRounds; ++round) {
        co_await Delay(kConfirmRoundSeconds, &cloud_);
        co_await cloud_.refresh();
        if (!cloud_.isPaired()) co_return;
    }
}

void CloudPairing::partnerDidLeave() {
    cloud_.queue_.clear();
    cloud_.setPartnerName(std::nullopt);
    cloud_.setLastEventID(0);
    emit NotificationHub::shared().vendrixDataChanged();
    // The session keeper sets this mark when a lost session forced a new account; the pair went
    // with the old one, so no partner's leaving is reported.
    if (Settings::boolean(cloud_.profile_.key("accountReset"))) return;
    Settings::set(cloud_.profile_.key("partnerLeft"), true);
    if (cloud_.onPartnerLeft) cloud_.onPartnerLeft();
}

void CloudPairing::setMyName(const QString& name) {
    if (!cloud_.session()) return;
    const CloudRequest rename{
        .method = "PATCH",
        .path = "/rest/v1/members?user_id=eq." + percentEncoded(cloud_.session()->userID),
        .body = QJsonObject{{"name", TextLimits::cut(name, TextLimits::name)}}};
    // Not awaited: a failed rename goes unnoticed here.
    cloud_.request(rename);
}
