#include "cloud/TextLimits.h"

#include <QTextBoundaryFinder>

namespace TextLimits {

qsizetype length(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

QString cut(const QString& text, int longest) {
    if (length(text) <= longest) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype kept = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        kept += length(text.mid(end, next - end));
        if (kept > longest) break;
        end = next;
    }
    return text.left(end);
}

}  // namespace TextLimits
