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
    // The finder reads the whole text it is given; a cut never reaches past
    // two code units per character, and the few beyond settle the boundary.
    const QString head = text.left(2 * qsizetype(longest) + 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype end = 0;
    qsizetype kept = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        kept += length(head.mid(end, next - end));
        if (kept > longest) break;
        end = next;
    }
    return head.left(end);
}

}  // namespace TextLimits
