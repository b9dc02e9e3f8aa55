/*
 * Builds the TLS configuration from two PEM files, stopping at the first problem with a message in
 * the caller's error string. Both files are read, then parsed by Qt, and the pair is checked
 * through OpenSSL before any configuration is made. The error pointer must not be null, as
 * failures write through it unconditionally.
 */
#include "ServerCertificate.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace ServerCertificate {

namespace {

std::optional<QByteArray> readAll(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

// Whether the private key in `keyPem` is the one the certificate's public key
// was made from. Qt accepts any pair and only the first handshake would fail,
// for every client alike.
bool belongTogether(const QByteArray& certificateDer, const QByteArray& keyPem) {
    // d2i_X509 advances the pointer it is given, so it gets a separate variable rather than the
    // array's own data pointer.
    const auto* der = reinterpret_cast<const unsigned char*>(certificateDer.constData());
    X509* certificate = d2i_X509(nullptr, &der, certificateDer.size());
    BIO* keyText = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY* key = keyText ? PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr) : nullptr;
    const bool matches = certificate && key && X509_check_private_key(certificate, key) == 1;
    // These calls accept null, so one exit path releases whatever was created, even when an
    // earlier step failed.
    EVP_PKEY_free(key);
    BIO_free(keyText);
    X509_free(certificate);
    return matches;
}

}  // namespace

std::optional<QSslConfiguration> load(const QString& certFile, const QString& keyFile,
                                      QString* error) {
    const auto certText = readAll(certFile, error);
    if (!certText) return std::nullopt;
    const auto keyText = readAll(keyFile, error);
    if (!keyText) return std::nullopt;

    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certText, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(certFile);
        return std::nullopt;
    }
    QSslKey key;
    // QSslKey has to be told the algorithm and is null when the text does not fit it, so the kinds
    // are tried in turn.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        key = QSslKey(*keyText, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) break;
    }
    if (key.isNull()) {
        *error = QStringLiteral("%1 holds no unencrypted PEM private key").arg(keyFile);
        return std::nullopt;
    }
    // Only the first certificate is compared, which is why the server's own must lead the file.
    // The key is passed as Qt parsed it, so the check covers the very key installed below.
    if (!belongTogether(chain.first().toDer(), key.toPem())) {
        *error = QStringLiteral("the key in %1 does not belong to the certificate in %2")
                     .arg(keyFile, certFile);
        return std::nullopt;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
    return config;
}

}  // namespace ServerCertificate
