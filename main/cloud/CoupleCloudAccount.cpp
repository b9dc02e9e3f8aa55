// Account safety: reports, account deletion, device registration.
#include "cloud/CoupleCloud.h"

#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Lang.h"

#include <QTextBoundaryFinder>

namespace {

constexpr int kExcerptCharacters = 300;

// The first `count` user-perceived characters, so an emoji is never cut.
QString firstCharacters(const QString& text, int count) {
    // Grapheme boundaries are counted, while the cut is made at a UTF-16 index.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1) ++seen;
    // Reaching the end before the limit returns the text whole. Otherwise the finder stands on the
    // boundary after the last character kept: with a count of 2, "a👍b" gives boundaries 1 and 3,
    // so left(3) keeps both halves of the emoji.
    return seen < count ? text : text.left(finder.position());
}

}  // namespace

Task<bool> CoupleCloud::report(QString kind, QString reason, std::optional<QString> excerpt) {
    const auto ensured = co_await ensureSession();
    // The session is tested besides the result because its user id is read next.
    if (!ensured || !session_) co_return false;
    QJsonObject body{{"reporter", session_->userID}, {"kind", kind}, {"reason", reason}};
    if (coupleID_) body["couple_id"] = *coupleID_;
    if (excerpt) body["excerpt"] = firstCharacters(*excerpt, kExcerptCharacters);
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
    // Stays set across the request and the local reset, and is lowered on success and failure
    // alike.
    leaving_ = true;
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/delete_my_account", .body = QJsonObject()};
    const auto deleted = co_await request(call);
    // Local data goes only once the server has confirmed; after a failure the session is still
    // there for another try.
    if (deleted) resetLocal();
    leaving_ = false;
    co_return deleted.ok();
}

// Clears the session both on disk and in memory, as the stored copy would otherwise be loaded at
// the next start. The status changes after the pair id and name are gone, so code reacting to it
// finds no remains of the old pair.
void CoupleCloud::resetLocal() {
    disconnect();
    waitTimer_.stop();
    SessionStore::clear(profile_.file("session"));
    session_.reset();
    coupleID_.reset();
    setPartnerName(std::nullopt);
    setLastEventID(0);
    setStatus(Status::unpaired());
    emit NotificationHub::shared().vendrixDataChanged();
}

Task<bool> CoupleCloud::registerDevice(QString token, bool sandbox, std::optional<QString> live) {
    QJsonObject body{{"p_token", token}, {"p_sandbox", sandbox}, {"p_lang", Lang::code()}};
    // Without a value the key is left out rather than sent as null.
    if (live) body["p_live"] = *live;
    const CloudRequest call{
        .method = "POST", .path = "/rest/v1/rpc/register_device", .raw = Json::serialize(body)};
    const auto sent = co_await request(call);
    if (!sent) CloudTest::log("device register error: " + sent.error().description());
    co_return sent.ok();
}
