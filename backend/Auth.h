#pragma once

#include "Caller.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RateLimiter.h"
#include "Result.h"

#include <QByteArray>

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

  private:
    HttpReply session(const QString& userId, const QString& createdAt);
    // The current pair of a user; none when the account is gone.
    std::optional<Caller> lookup(const QString& userId);

    Database& db_;
    const TokenSigner& signer_;
    const Clock& clock_;
    const BackendSettings& settings_;
    RateLimiter signups_;  // by address
};
