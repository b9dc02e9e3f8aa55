/*
 * Writes a file that only its owner can read by way of a temporary one, and turns a text into an
 * escaped literal; the two functions share nothing.
 */
#include "app/SelfTestFiles.h"

#include <QSaveFile>

namespace SelfTestFiles {

std::optional<QString> writePrivate(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The temporary file gets these permissions before the content goes in.
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return file.errorString();
    }
    // Without a successful commit QSaveFile drops the temporary file, so a failed write leaves an
    // earlier file at the path as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
    return std::nullopt;
}

QString quoted(const QString& text) {
    QString out = "\"";
    for (QChar c : text) {
        // A tab inside the text comes out as a backslash and a t; other control characters pass
        // unchanged.
        switch (c.unicode()) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace SelfTestFiles
