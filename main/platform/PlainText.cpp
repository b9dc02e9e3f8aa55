#include "platform/PlainText.h"

#include <QTextBoundaryFinder>

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opensIsolate(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

// Right-to-left letters and digits, direction controls and paragraph breaks:
// what can change how the sentence around the text is laid out.
bool movesNeighbours(QChar c) {
    switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
        case QChar::DirB:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace PlainText {

QString isolated(const QString& text) {
    if (std::none_of(text.begin(), text.end(), movesNeighbours)) return text;
    QString out;
    out.reserve(text.size() + 4);
    out += QChar(kFirstStrongIsolate);
    int open = 0;
    for (const QChar c : text) {
        if (opensIsolate(c)) {
            ++open;
        } else if (c == QChar(kPopIsolate)) {
            if (open == 0) continue;  // it would end our island
            --open;
        } else if (c.direction() == QChar::DirB) {
            // A paragraph break ends every isolate: close them, then open
            // the island again for the rest of the text.
            out += QString(open + 1, QChar(kPopIsolate)) + c + QChar(kFirstStrongIsolate);
            open = 0;
            continue;
        }
        out += c;
    }
    out += QString(open + 1, QChar(kPopIsolate));
    return out;
}

QString leftGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() >= 0) ++seen;
    return seen < count ? text : text.left(finder.position());
}

}  // namespace PlainText
