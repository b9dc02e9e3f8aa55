#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RateLimiter.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QVariantList>

#include <optional>

class Clock;
class Database;
class TokenSigner;
struct BackendSettings;

// Anonymous accounts: sign-up, single-use rotating refresh tokens, and the
// check of the access token on every other call.
class Auth {
  public:
    Auth(Database& db, const TokenSigner& signer, const Clock& clock,
         const BackendSettings& settings);

    HttpReply signup(const HttpRequest& request);
    HttpReply token(const HttpRequest& request);
    // Revokes the caller's refresh tokens; access tokens run out on their own.
    HttpReply logout(const HttpRequest& request);

    // The caller named by "Authorization: Bearer ..."; 401 when the token is
    // missing, forged, expired or names an account that no longer exists.
    Result<Caller> caller(const HttpRequest& request);
    Result<Caller> callerFromToken(const QByteArray& token);

    // Drops every refresh token of a user, inside the caller's transaction.
    bool revokeTokens(const QString& userId);
    // Who is in which pair changed (a pair made, joined or ended, an account
    // deleted): the pairs remembered for callers are looked up again.
    void membershipChanged() { members_.clear(); }

    // Beyond this many remembered tokens or users, the memory starts over.
    static constexpr qsizetype kMaxRemembered = 100'000;

  private:
    HttpReply session(const QString& userId, const QString& createdAt);
    // For a refresh token the table does not hold: its account's id and
    // creation time when the token is one this server handed out after the
    // copy its database was restored from; it is then recorded as used.
    std::optional<QVariantList> unknownButOurs(const QByteArray& token);
    // The current pair of a user; none when the account is gone.
    std::optional<Caller> lookup(const QString& userId);

    // An access token whose signature was checked once; it is good until
    // it expires.
    struct Verified {
        QString userId;
        QDateTime expires;
    };

    Database& db_;
    const TokenSigner& signer_;
    const Clock& clock_;
    const BackendSettings& settings_;
    RateLimiter signups_;  // by address
    // Every request names its caller: neither the signature nor the pair is
    // worked out again while nothing changed.
    QHash<QByteArray, Verified> tokens_;
    QHash<QString, Caller> members_;  // by user id, as lookup() found them
};
