#pragma once

#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace testcerts {

// Makes `dir`/ca.pem once and a certificate `dir`/NAME.pem with its key
// NAME.key for a server at `address`, valid for `days` days (negative: expired
// already), through tests/support/test-ca.sh; whether it worked.
inline bool make(const QString& dir, const QString& name, const QString& address, int days = 2) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedChannels);
    openssl.start("bash", {TestEnv::sourceDir() + "/tests/support/test-ca.sh", dir, name, address,
                           QString::number(days)});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

// The process's default TLS settings trusting the test authority in `dir`
// as well.
inline void trustAuthority(const QString& dir) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(dir + "/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace testcerts
