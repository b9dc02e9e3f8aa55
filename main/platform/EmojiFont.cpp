#include "platform/EmojiFont.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QtEndian>

namespace {

// Same length as the family it replaces in the name table.
const QString kOriginal = "Noto Color Emoji";
const QString kOwnName = "Zinvo Emoji Font";

quint16 u16(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint16>(d.constData() + at);
}
quint32 u32(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint32>(d.constData() + at);
}
void put32(QByteArray& d, qsizetype at, quint32 v) {
    qToBigEndian(v, d.data() + at);
}

}  // namespace

namespace EmojiFont {

QString systemFile() {
    for (const QString& path :
         {QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"),
          QStringLiteral("/usr/share/fonts/noto/NotoColorEmoji.ttf"),
          QStringLiteral("/usr/share/fonts/google-noto-emoji/NotoColorEmoji.ttf")}) {
        if (QFile::exists(path)) return path;
    }
    return {};
}

QByteArray withoutPlainCharacters(const QByteArray& font) {
    QByteArray d = font;
    if (d.size() < 12) return {};
    const int tables = u16(d, 4);
    qsizetype cmap = -1, name = -1, nameLength = 0;
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        if (entry + 16 > d.size()) return {};
        const QByteArray tag = d.mid(entry, 4);
        if (tag == "cmap") cmap = u32(d, entry + 8);
        if (tag == "name") {
            name = u32(d, entry + 8);
            nameLength = u32(d, entry + 12);
        }
    }
    if (cmap < 0 || cmap + 4 > d.size()) return {};
    bool moved = false;
    const int subtables = u16(d, cmap + 2);
    for (int i = 0; i < subtables; ++i) {
        const qsizetype record = cmap + 4 + 8 * qsizetype(i);
        if (record + 8 > d.size()) return {};
        const qsizetype sub = cmap + u32(d, record + 4);
        if (sub + 16 > d.size() || u16(d, sub) != 12) continue;
        const quint32 groups = u32(d, sub + 12);
        if (sub + 16 + 12 * qsizetype(groups) > d.size()) return {};
        // Groups stay sorted: those below U+0100 (after U+0000's) go, one
        // character after another, to U+0080 and on, which no text holds.
        quint32 next = 0x80;
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype at = sub + 16 + 12 * qsizetype(g);
            const quint32 start = u32(d, at), end = u32(d, at + 4);
            if (end >= 0x100) break;
            if (start == 0) continue;
            const quint32 span = end - start;
            if (next + span >= 0xA0) return {};
            put32(d, at, next);
            put32(d, at + 4, next + span);
            next += span + 1;
            moved = true;
        }
    }
    if (!moved) return {};
    if (name >= 0 && name + nameLength <= d.size()) {
        QByteArray original, own;
        for (QChar c : kOriginal) original += char(0), original += c.toLatin1();
        for (QChar c : kOwnName) own += char(0), own += c.toLatin1();
        QByteArray table = d.mid(name, nameLength);
        table.replace(original, own);
        table.replace(kOriginal.toLatin1(), kOwnName.toLatin1());
        d.replace(name, nameLength, table);
    }
    return d;
}

QString install(const QString& file) {
    static QString installed;
    if (!installed.isEmpty() || file.isEmpty()) return installed;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = withoutPlainCharacters(f.readAll());
    if (data.isEmpty()) return {};
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return {};
    installed = families.first();
    return installed;
}

QFont colourFirst(const QFont& font) {
    const QString colour = install();
    if (colour.isEmpty()) return font;
    QFont out = font;
    QStringList order{colour};
    order << (font.families().isEmpty() ? QStringList{font.family()} : font.families());
    out.setFamilies(order);
    return out;
}

}  // namespace EmojiFont
