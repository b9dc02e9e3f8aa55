/*
 * Issues and checks two kinds of signed token with one HMAC secret. The secret must be in place,
 * from load or the constructor, before anything is signed. Each signing method joins its parts
 * with dots and appends a MAC over the encoded text, so the matching verify method can recompute
 * it from the received bytes without rebuilding any JSON. Verification checks the signature first
 * and reads the contents only afterwards.
 */
#include "TokenSigner.h"

#include "Secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSecretBytes = 64;
// Keeps a refresh token's signature apart from an access token's: no text
// signed as one can be shown as the other.
constexpr char kRefreshDomain[] = "refresh.";
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray b64(const QByteArray& data) {
    return data.toBase64(kB64);
}

// Without the abort flag Qt would skip characters outside the alphabet, and differing texts could
// decode to the same bytes.
std::optional<QByteArray> unb64(const QByteArray& text) {
    auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

// Tries to create the file first and treats "already exists" as the normal case of a later start.
// Both paths then read the secret back from disk, so a new secret goes through the same checks as
// an old one.
bool TokenSigner::load(const QString& file, QString* error) {
    const QByteArray path = QFile::encodeName(file);
    // O_EXCL with mode 0600: the secret never exists with wider permissions.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const QByteArray text = Secrets::randomBytes(kSecretBytes).toBase64() + "\n";
        // A short write counts as failure, and fsync makes sure the secret reached the disk before
        // tokens depend on it. On failure the file is removed, or the next start would find it and
        // load a truncated secret.
        const bool written =
            ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(path.constData());
            *error = QStringLiteral("cannot write the signing secret %1").arg(file);
            return false;
        }
    } else if (errno != EEXIST) {
        *error = QStringLiteral("cannot create the signing secret %1").arg(file);
        return false;
    }

    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        *error = QStringLiteral("cannot read the signing secret %1").arg(file);
        return false;
    }
    // The mask picks the group and other bits: 0644 leaves 044 and is reset to 0600.
    if ((info.st_mode & 077) != 0) ::chmod(path.constData(), 0600);  // tightened, never widened

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the signing secret %1").arg(file);
        return false;
    }
    secret_ = QByteArray::fromBase64(in.readAll().trimmed());
    // The length is measured after decoding, in bytes; a secret made above has 64.
    if (secret_.size() < 32) {
        *error = QStringLiteral("the signing secret %1 is too short").arg(file);
        return false;
    }
    return true;
}

QByteArray TokenSigner::mac(const QByteArray& data) const {
    return QMessageAuthenticationCode::hash(data, secret_, QCryptographicHash::Sha256);
}

QByteArray TokenSigner::sign(const QString& userId, const QDateTime& issued,
                             const QDateTime& expires) const {
    // The header never varies, so it is encoded once and shared by all calls.
    static const QByteArray header = b64(R"({"alg":"HS256","typ":"JWT"})");
    const QJsonObject claims{
        {"sub", userId},
        {"role", "authenticated"},
        {"aud", "authenticated"},
        {"is_anonymous", true},
        {"iat", issued.toSecsSinceEpoch()},
        {"exp", expires.toSecsSinceEpoch()},
    };
    const QByteArray signingInput =
        header + '.' + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return signingInput + '.' + b64(mac(signingInput));
}

std::optional<TokenSigner::Claims> TokenSigner::verify(const QByteArray& token,
                                                       const QDateTime& now) const {
    const QList<QByteArray> parts = token.split('.');
    // Until a secret is loaded, no token is accepted.
    if (parts.size() != 3 || secret_.isEmpty()) return std::nullopt;
    const auto signature = unb64(parts[2]);
    if (!signature || !Secrets::equal(*signature, mac(parts[0] + '.' + parts[1])))
        return std::nullopt;

    // The header is checked even though the signature matched: only HS256
    // tokens are ours.
    const auto header = unb64(parts[0]);
    const auto payload = unb64(parts[1]);
    if (!header || !payload) return std::nullopt;
    const QJsonObject h = QJsonDocument::fromJson(*header).object();
    // Text that is not a JSON object gives an empty object here, so it fails this test or the
    // claim checks below instead of needing its own.
    if (h.value("alg").toString() != "HS256") return std::nullopt;
    const QJsonObject claims = QJsonDocument::fromJson(*payload).object();
    const QJsonValue sub = claims.value("sub");
    const QJsonValue exp = claims.value("exp");
    if (!sub.isString() || sub.toString().isEmpty() || !exp.isDouble()) return std::nullopt;
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(qint64(exp.toDouble()), Qt::UTC);
    // A token is already expired at the exact second of its exp claim.
    if (expires <= now) return std::nullopt;
    return Claims{sub.toString(), expires};
}

QByteArray TokenSigner::signRefresh(const QString& userId, const QDateTime& issued) const {
    // The body is user id, issue time in milliseconds and 24 random bytes as 32 characters. The
    // random part keeps two tokens issued in the same millisecond apart. The user id must not
    // contain a dot, since verifyRefresh expects exactly four parts.
    const QByteArray body = userId.toUtf8() + '.' + QByteArray::number(issued.toMSecsSinceEpoch()) +
                            '.' + Secrets::randomToken(24);
    return body + '.' + b64(mac(kRefreshDomain + body));
}

// Checks the signature and shape only. No age limit is applied; the issue time is returned so the
// caller can judge it.
std::optional<TokenSigner::RefreshClaims> TokenSigner::verifyRefresh(
    const QByteArray& token) const {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 4 || secret_.isEmpty()) return std::nullopt;
    // Everything before the last dot is what signRefresh signed, taken unchanged from the token.
    const QByteArray body = token.left(token.lastIndexOf('.'));
    const auto signature = unb64(parts[3]);
    if (!signature || !Secrets::equal(*signature, mac(kRefreshDomain + body))) return std::nullopt;
    bool ok = false;
    const qint64 issuedMs = parts[1].toLongLong(&ok);
    if (!ok || parts[0].isEmpty()) return std::nullopt;
    return RefreshClaims{QString::fromUtf8(parts[0]),
                         QDateTime::fromMSecsSinceEpoch(issuedMs, Qt::UTC)};
}
