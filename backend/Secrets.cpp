/*
 * Draws random bytes, turns them into text tokens, and hashes and compares such values.
 */
#include "Secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <vector>

namespace Secrets {

QByteArray randomBytes(int count) {
    // Rounded up to whole 32-bit words: 5 bytes need 2 words, and the 3 bytes left over are
    // dropped when the result is copied out.
    std::vector<quint32> words((size_t(count) + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return QByteArray(reinterpret_cast<const char*>(words.data()), count);
}

QByteArray randomToken(int bytes) {
    return randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding |
                                       QByteArray::OmitTrailingEquals);
}

QString digest(const QByteArray& token) {
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

bool equal(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a.at(i)) ^ uchar(b.at(i));
    return diff == 0;
}

}  // namespace Secrets
