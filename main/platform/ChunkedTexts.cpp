/*
 * Fills a list chunk by chunk and joins it into JSON.
 */
#include "platform/ChunkedTexts.h"

void ChunkedTexts::append(QByteArray text) {
    // At sizes 0, 256 and 512 no chunk has room left, so a new one begins.
    if (size_ % kChunk == 0) {
        chunks_.append(QList<QByteArray>());
        chunks_.last().reserve(kChunk);
    }
    chunks_.last().append(std::move(text));
    ++size_;
}

QByteArray ChunkedTexts::joinedArray() const {
    // Brackets plus a comma per text, one too many: three 4-byte texts reserve 17 and fill 16.
    qsizetype bytes = 2 + size_;
    for (const QList<QByteArray>& chunk : chunks_) {
        for (const QByteArray& text : chunk) bytes += text.size();
    }
    QByteArray out;
    out.reserve(bytes);
    out.append('[');
    bool first = true;
    for (const QList<QByteArray>& chunk : chunks_) {
        for (const QByteArray& text : chunk) {
            if (!first) out.append(',');
            first = false;
            out.append(text);
        }
    }
    out.append(']');
    return out;
}
