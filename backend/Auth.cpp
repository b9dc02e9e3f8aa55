/*
 * Hands out and checks the credentials of anonymous accounts. Sign-up and renewal both end in
 * session(), which stores the digest of a new refresh token and returns the token beside a signed
 * access token; its callers hold the transaction, so a user row or a spent token commits together
 * with the new session. On other calls callerFromToken() verifies an access token once, remembers
 * it in tokens_, and takes the pair from members_, which lookup() fills from the database. Both
 * memories are plain hashes without a lock, so the calls that use them belong on one thread.
 */
#include "Auth.h"

#include "BackendSettings.h"
#include "Clock.h"
#include "Database.h"
#include "Secrets.h"
#include "Timestamps.h"
#include "TokenSigner.h"

#include <QJsonObject>
#include <QUuid>

namespace {

HttpReply unauthorized(const QString& message) {
    return HttpReply::error(401, message, "401");
}

// The client renews its account when a refusal names one of these markers,
// so the messages keep them verbatim; the codes are the protocol's own.
HttpReply refusedRefresh(const QString& marker) {
    return HttpReply::json(
        QJsonObject{{"error", "invalid_grant"},
                    {"error_code", "refresh_token_" + marker},
                    {"message", QStringLiteral("Invalid refresh token: %1").arg(marker)}},
        400);
}

}  // namespace

// Keeps references to all four arguments, so they must outlive this object. The sign-up rate is
// read once, here.
Auth::Auth(Database& db, const TokenSigner& signer, const Clock& clock,
           const BackendSettings& settings)
    : db_(db),
      signer_(signer),
      clock_(clock),
      settings_(settings),
      signups_(clock, settings.signupsPerMinute) {}

// Runs inside the caller's transaction and never commits: a caller checks reply.ok() first and
// commits after.
HttpReply Auth::session(const QString& userId, const QString& createdAt) {
    const QDateTime now = clock_.now();
    const QDateTime expires = now.addSecs(settings_.accessTokenSeconds);
    const QByteArray refresh = signer_.signRefresh(userId, now);
    // The same `now` goes into the signed token and into created_at, because unknownButOurs()
    // later compares a token's issue time with the stored ones.
    if (!db_.exec("INSERT INTO refresh_tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)",
                  {Secrets::digest(refresh), userId, Timestamps::text(now)})) {
        return HttpReply::error(500, "Could not store the session");
    }
    const QJsonObject user{
        {"id", userId},         {"aud", "authenticated"},  {"role", "authenticated"},
        {"is_anonymous", true}, {"created_at", createdAt},
    };
    return HttpReply::json(QJsonObject{
        {"access_token", QString::fromLatin1(signer_.sign(userId, now, expires))},
        {"token_type", "bearer"},
        {"expires_in", settings_.accessTokenSeconds},
        {"expires_at", expires.toSecsSinceEpoch()},
        {"refresh_token", QString::fromLatin1(refresh)},
        {"user", user},
    });
}

HttpReply Auth::signup(const HttpRequest& request) {
    if (request.method != "POST") return HttpReply::error(405, "Use POST");
    // A blank body passes. Anything else must parse as a JSON object, though none of its fields
    // are read.
    if (!request.body.trimmed().isEmpty()) {
        const auto body = request.jsonBody();
        if (!body || !body->isObject())
            return HttpReply::error(400, "The body must be a JSON object");
    }
    if (signups_.exhausted(request.remoteAddress)) {
        return HttpReply::error(429, "Too many sign-ups from this address; try again in a minute",
                                "over_request_rate_limit");
    }
    // Counted before the account is made, so an attempt that then fails in the database still uses
    // up some of the address's allowance, while a malformed body, refused above, does not.
    signups_.note(request.remoteAddress);
    const QString userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = clock_.timestamp();
    Transaction tx(db_);
    if (!tx.started() ||
        !db_.exec("INSERT INTO users (id, created_at) VALUES (?, ?)", {userId, now})) {
        return HttpReply::error(500, "Could not create the account");
    }
    HttpReply reply = session(userId, now);
    // The reply already holds tokens by now, so it is thrown away when the commit fails: a client
    // must not be given a refresh token whose row was not kept.
    if (!reply.ok() || !tx.commit()) return HttpReply::error(500, "Could not create the account");
    return reply;
}

HttpReply Auth::token(const HttpRequest& request) {
    if (request.method != "POST") return HttpReply::error(405, "Use POST");
    if (request.queryValue("grant_type").value_or(QString()) != "refresh_token") {
        return HttpReply::error(400, "Unsupported grant_type", "unsupported_grant_type");
    }
    const auto body = request.jsonBody();
    // A body that is missing or no object becomes a null value here, which the isString() test
    // answers with the same 400 as a missing field.
    const QJsonValue refresh =
        body && body->isObject() ? body->toObject().value("refresh_token") : QJsonValue();
    if (!refresh.isString() || refresh.toString().isEmpty()) {
        return HttpReply::error(400, "A refresh_token is required", "validation_failed");
    }

    // Opened before the select, so that reading used_at and setting it belong to one transaction.
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not renew the session");
    const auto rows = db_.select(
        "SELECT t.user_id, t.used_at, u.created_at FROM refresh_tokens t "
        "JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?",
        {Secrets::digest(refresh.toString().toUtf8())});
    if (!rows) return HttpReply::error(500, "Could not renew the session");
    if (rows->isEmpty()) {
        // This also writes the token down as spent. That record and the new session stand or fall
        // with the commit below.
        const std::optional<Database::Row> account = unknownButOurs(refresh.toString().toUtf8());
        if (!account) return refusedRefresh("not_found");
        HttpReply reply = session(account->at(0).toString(), account->at(1).toString());
        if (!reply.ok() || !tx.commit())
            return HttpReply::error(500, "Could not renew the session");
        return reply;
    }
    const Database::Row& row = rows->first();
    // After token A was renewed into B, showing A again finds used_at set and ends here; B is left
    // as it is and still works.
    if (!row.at(1).isNull()) return refusedRefresh("already_used");

    const QString userId = row.at(0).toString();
    if (!db_.exec("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?",
                  {clock_.timestamp(), Secrets::digest(refresh.toString().toUtf8())})) {
        return HttpReply::error(500, "Could not renew the session");
    }
    HttpReply reply = session(userId, row.at(2).toString());
    if (!reply.ok() || !tx.commit()) return HttpReply::error(500, "Could not renew the session");
    return reply;
}

HttpReply Auth::logout(const HttpRequest& request) {
    if (request.method != "POST") return HttpReply::error(405, "Use POST");
    const Result<Caller> signedIn = caller(request);
    if (!signedIn) return signedIn.refusal();
    // Sessions are not told apart, so signing out ends all of the account's.
    if (!revokeTokens(signedIn->userId)) return HttpReply::error(500, "Could not sign out");
    return HttpReply::empty(204);
}

std::optional<Database::Row> Auth::unknownButOurs(const QByteArray& token) {
    // A token this server signed that its table does not hold was handed out
    // after the copy the database was restored from. Every token the table
    // ever held is older than the newest it holds now, or than a revocation,
    // so only one newer than both is taken; the rest of that session's line
    // is spent with it, and it can be used only once. Which of the tokens
    // handed out since the copy was the last is lost with them: the first
    // one shown wins, and the client holds only the last.
    const auto claims = signer_.verifyRefresh(token);
    if (!claims) return std::nullopt;
    const QString issued = Timestamps::text(claims->issued);
    const auto rows = db_.select(
        "SELECT u.id, u.created_at, "
        "(SELECT max(created_at) FROM refresh_tokens WHERE user_id = u.id), "
        "(SELECT revoked_at FROM token_revocations WHERE user_id = u.id) FROM users u "
        "WHERE u.id = ?",
        {claims->userId});
    if (!rows || rows->isEmpty()) return std::nullopt;
    const Database::Row& row = rows->first();
    // Columns 2 and 3 are the newest stored created_at and the revocation time; a null one sets no
    // limit. The times are compared as text, so this relies on Timestamps::text() sorting in time
    // order. A tie is refused: with the newest row at 10:00 and no revocation, a token issued at
    // 10:05 is taken, but a revocation at 10:05 turns it away.
    for (int newer : {2, 3}) {
        if (!row.at(newer).isNull() && row.at(newer).toString() >= issued) return std::nullopt;
    }
    const QString now = clock_.timestamp();
    // Spends what the account still had open, then adds this token as already used under its own
    // issue time. Shown again, it is found in the table and refused as used, and an older unknown
    // one fails the comparison above.
    if (!db_.exec("UPDATE refresh_tokens SET used_at = ? WHERE user_id = ? AND used_at IS NULL",
                  {now, claims->userId}) ||
        !db_.exec("INSERT INTO refresh_tokens (token_hash, user_id, created_at, used_at) "
                  "VALUES (?, ?, ?, ?)",
                  {Secrets::digest(token), claims->userId, issued, now})) {
        return std::nullopt;
    }
    return row;
}

bool Auth::revokeTokens(const QString& userId) {
    // Makes the next call ask the database again, which notices when the account itself is gone.
    // tokens_ is left alone, so verified access tokens last until they expire.
    members_.remove(userId);
    // Remembered, so a signed token of the account is not taken for one the
    // table never saw.
    return db_.exec("DELETE FROM refresh_tokens WHERE user_id = ?", {userId}) &&
           db_.exec(
               "INSERT INTO token_revocations (user_id, revoked_at) VALUES (?, ?) "
               "ON CONFLICT (user_id) DO UPDATE SET revoked_at = excluded.revoked_at",
               {userId, clock_.timestamp()});
}

std::optional<Caller> Auth::lookup(const QString& userId) {
    if (const auto known = members_.constFind(userId); known != members_.constEnd()) return *known;
    // The left joins keep the user's row when there is no pair or no partner yet; those columns
    // are then null and become empty strings. No row at all means there is no such account.
    const auto rows = db_.select(
        "SELECT m.couple_id, p.user_id FROM users u "
        "LEFT JOIN members m ON m.user_id = u.id "
        "LEFT JOIN members p ON p.couple_id = m.couple_id AND p.user_id <> u.id "
        "WHERE u.id = ?",
        {userId});
    if (!rows || rows->isEmpty()) return std::nullopt;
    const Database::Row& row = rows->first();
    const Caller found{userId, row.at(0).toString(), row.at(1).toString(), {}};
    if (members_.size() >= kMaxRemembered) members_.clear();
    members_.insert(userId, found);
    return found;
}

Result<Caller> Auth::callerFromToken(const QByteArray& token) {
    if (token.isEmpty()) return unauthorized("Missing access token");
    const QDateTime now = clock_.now();
    auto known = tokens_.find(token);
    // A remembered token skips verify(), so its expiry has to be tested here on each use. At
    // exactly `expires` it is already refused.
    if (known != tokens_.end() && known->expires <= now) {
        tokens_.erase(known);
        return unauthorized("Invalid or expired access token");
    }
    if (known == tokens_.end()) {
        const auto claims = signer_.verify(token, now);
        if (!claims) return unauthorized("Invalid or expired access token");
        // Clearing comes before the insert, so `known` points into the refilled hash.
        if (tokens_.size() >= kMaxRemembered) tokens_.clear();
        known = tokens_.insert(token, {claims->userId, claims->expires});
    }
    const Verified verified = *known;
    auto caller = lookup(verified.userId);
    if (!caller) return unauthorized("The account of this token no longer exists");
    // Set on the returned copy, not in members_: that entry is kept by user, and two tokens of one
    // user can expire at different times.
    caller->tokenExpires = verified.expires;
    return *caller;
}

Result<Caller> Auth::caller(const HttpRequest& request) {
    const QByteArray header = request.header("authorization");
    // Only the comparison is lower-cased. The token is cut from the original header after the 7
    // characters of "bearer ", so its own case survives.
    if (!header.toLower().startsWith("bearer ")) return unauthorized("Missing access token");
    return callerFromToken(header.mid(7).trimmed());
}
