#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

// The certificate chain and key the server presents, read from PEM files.
// Read again on a reload, so a renewed certificate takes effect for every
// new connection without a restart.
namespace ServerCertificate {

// TLS 1.2 or later with the chain in `certFile` (the server's own
// certificate first) and the key in `keyFile`. None and a message when
// either does not read.
std::optional<QSslConfiguration> load(const QString& certFile, const QString& keyFile,
                                      QString* error);

}  // namespace ServerCertificate
