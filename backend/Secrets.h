#pragma once

#include <QByteArray>
#include <QString>

// The few operations on secret material, each in one place.
namespace Secrets {

// Bytes from the system's cryptographic generator.
QByteArray randomBytes(int count);
// Opaque random text (URL-safe Base64) for refresh tokens and the like.
QByteArray randomToken(int bytes);
// Refresh tokens are stored only as this digest.
QString digest(const QByteArray& token);
// Compares in time independent of where the inputs differ, so a caller
// cannot learn a secret byte by byte from response times.
bool equal(const QByteArray& a, const QByteArray& b);

}  // namespace Secrets
