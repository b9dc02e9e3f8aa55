#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Access tokens in JWT form, signed with HMAC-SHA256. The secret is made at
// first start and kept in the data folder, readable by the owner only.
class TokenSigner {
  public:
    struct Claims {
        QString userId;
        QDateTime expires;
    };

    // Loads the secret from `file`, creating it when missing. False and a
    // message when it cannot be read or made.
    bool load(const QString& file, QString* error);

    QByteArray sign(const QString& userId, const QDateTime& issued, const QDateTime& expires) const;
    // The claims of a well-formed token with a valid signature that has not
    // expired at `now`; none otherwise.
    std::optional<Claims> verify(const QByteArray& token, const QDateTime& now) const;

    // Refresh tokens carry their account and issue time under the same
    // secret, so a server restored from an older copy of its database still
    // knows a token it handed out after that copy was made.
    struct RefreshClaims {
        QString userId;
        QDateTime issued;
    };
    QByteArray signRefresh(const QString& userId, const QDateTime& issued) const;
    // The claims of a refresh token this secret signed; none otherwise (the
    // random tokens of earlier versions included).
    std::optional<RefreshClaims> verifyRefresh(const QByteArray& token) const;

    // Test and tool use: a signer over a known secret.
    explicit TokenSigner(QByteArray secret = {}) : secret_(std::move(secret)) {}

  private:
    QByteArray mac(const QByteArray& data) const;

    QByteArray secret_;
};
