/*
 * Edits copies of the installed DejaVu Sans faces in memory and registers them as a family that
 * leads the application font. preferColourForProgram() drives the steps: unicodeMap() reads which
 * characters the colour font has, withoutCharacters() gives each face a smaller character map, and
 * rename() changes its family name before QFontDatabase takes the bytes. The helpers work on raw
 * big-endian font data, where a table is reached through its 16-byte directory record.
 */
#include "platform/EmojiFont.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtEndian>

#include <functional>
#include <map>

namespace {

// Does no bounds check, nor do u32() and put32(): the caller must have compared the offset with
// the size of the data.
quint16 u16(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint16>(d.constData() + at);
}
quint32 u32(const QByteArray& d, qsizetype at) {
    return qFromBigEndian<quint32>(d.constData() + at);
}
void put32(QByteArray& d, qsizetype at, quint32 v) {
    qToBigEndian(v, d.data() + at);
}
void append16(QByteArray& d, quint16 v) {
    d.append(char(v >> 8)).append(char(v & 0xff));
}
void append32(QByteArray& d, quint32 v) {
    append16(d, quint16(v >> 16));
    append16(d, quint16(v & 0xffff));
}

// The table directory entry of `tag`: where its record is, -1 when missing.
qsizetype tableRecord(const QByteArray& d, const char* tag) {
    // The font header takes 12 bytes, with the table count at offset 4. Records of 16 bytes
    // follow, holding tag, checksum, offset and length: the third one (i = 2) starts at 12 + 32 =
    // 44, so its table's offset is at 52 and its length at 56.
    if (d.size() < 12) return -1;
    const int tables = u16(d, 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        if (entry + 16 > d.size()) return -1;
        if (d.mid(entry, 4) == tag) {
            // A table reaching past the end counts as missing, so callers may rely on the offset
            // and length of a record they get.
            if (qsizetype(u32(d, entry + 8)) + qsizetype(u32(d, entry + 12)) > d.size()) return -1;
            return entry;
        }
    }
    return -1;
}

// The full Unicode character map (platform 3, encoding 10, format 12).
std::map<quint32, quint32> unicodeMap(const QByteArray& d) {
    std::map<quint32, quint32> map;
    const qsizetype record = tableRecord(d, "cmap");
    if (record < 0) return map;
    const qsizetype cmap = u32(d, record + 8);
    if (cmap + 4 > d.size()) return map;
    const int subtables = u16(d, cmap + 2);
    for (int i = 0; i < subtables; ++i) {
        const qsizetype at = cmap + 4 + 8 * qsizetype(i);
        if (at + 8 > d.size() || u16(d, at) != 3 || u16(d, at + 2) != 10) continue;
        const qsizetype sub = cmap + u32(d, at + 4);
        if (sub + 16 > d.size() || u16(d, sub) != 12) continue;
        const quint32 groups = u32(d, sub + 12);
        // The group count comes from the file, so the space it claims is checked before the loop
        // reads anything. The empty map returned here looks to callers like a font without a full
        // map.
        if (sub + 16 + 12 * qsizetype(groups) > d.size()) return {};
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype group = sub + 16 + 12 * qsizetype(g);
            const quint32 start = u32(d, group), end = u32(d, group + 4), glyph = u32(d, group + 8);
            // One reversed or overlong group voids the whole map, not just that group.
            if (end < start || end - start > 0x10ffff) return {};
            // Glyphs run along with the characters: a group from 65 to 70 with glyph 36 gives
            // character 67 the glyph 36 + 2 = 38.
            for (quint32 c = start; c <= end; ++c) map[c] = glyph + (c - start);
        }
        break;
    }
    return map;
}

// A character map table of one format 12 subtable, for both Unicode records.
QByteArray cmapTable(const std::map<quint32, quint32>& map) {
    QByteArray groups;
    quint32 count = 0, start = 0, end = 0, glyph = 0;
    bool open = false;
    const auto close = [&] {
        if (!open) return;
        append32(groups, start);
        append32(groups, end);
        append32(groups, glyph);
        ++count;
    };
    for (const auto& [c, g] : map) {
        // A group grows only while character and glyph both advance by one. With 65 to 10, 66 to
        // 11 and 67 to 20, the first two share a group, and 67 opens another because 20 is not 10
        // + 2. This relies on std::map handing out the characters in ascending order.
        if (open && c == end + 1 && g == glyph + (c - start)) {
            end = c;
            continue;
        }
        close();
        start = end = c;
        glyph = g;
        open = true;
    }
    // The last group has no successor that would close it; for an empty map this does nothing.
    close();
    QByteArray table;
    append16(table, 0);
    append16(table, 2);
    for (quint16 platform : {0, 3}) {
        append16(table, platform);
        append16(table, platform == 0 ? 4 : 10);
        // Both records point to the same subtable, which starts after the 4-byte header and two
        // 8-byte records, at offset 20.
        append32(table, 4 + 2 * 8);
    }
    append16(table, 12);
    append16(table, 0);
    // The subtable's length counts its own 16-byte header and 12 bytes per group, so 3 groups give
    // 52.
    append32(table, 16 + 12 * count);
    append32(table, 0);
    append32(table, count);
    table += groups;
    return table;
}

// Puts `table` at the file's end in place of the table `record` points to.
void replaceTable(QByteArray& d, qsizetype record, const QByteArray& table) {
    while (d.size() % 4) d.append('\0');
    // The new offset is the padded size, so it has to be written before the table is appended. The
    // old table's bytes stay where they are, and no other table moves.
    put32(d, record + 8, quint32(d.size()));
    put32(d, record + 12, quint32(table.size()));
    d += table;
    while (d.size() % 4) d.append('\0');
}

// Replaces a name of the same length in the name table, in both encodings.
void rename(QByteArray& d, const QString& from, const QString& to) {
    const qsizetype record = tableRecord(d, "name");
    // The names must be equally long because the table is written back in place; any other length
    // would shift the tables behind it away from their recorded offsets.
    if (record < 0 || from.size() != to.size()) return;
    const qsizetype at = u32(d, record + 8), length = u32(d, record + 12);
    QByteArray wideFrom, wideTo;
    // The two-byte form puts a zero before each Latin-1 character, so "D" becomes 00 44.
    for (QChar c : from) wideFrom.append(char(0)).append(c.toLatin1());
    for (QChar c : to) wideTo.append(char(0)).append(c.toLatin1());
    QByteArray table = d.mid(at, length);
    table.replace(wideFrom, wideTo);
    table.replace(from.toLatin1(), to.toLatin1());
    d.replace(at, length, table);
}

// The font without the characters `drop` names in its character map; empty
// when it has no full Unicode map.
QByteArray withoutCharacters(const QByteArray& font, const std::function<bool(quint32)>& drop) {
    QByteArray d = font;
    std::map<quint32, quint32> map = unicodeMap(d);
    const qsizetype record = tableRecord(d, "cmap");
    if (map.empty() || record < 0) return {};
    std::erase_if(map, [&](const auto& entry) { return drop(entry.first); });
    // The record found earlier is still valid here, as the directory keeps its place and only the
    // record's offset and length change.
    replaceTable(d, record, cmapTable(map));
    return d;
}

const QString kColour = "Noto Color Emoji";
// Same length as the family it replaces in the name table.
const QString kPlainOriginal = "DejaVu Sans";
// Has to keep the 11 characters of the original name, or rename() leaves the font as it is.
const QString kPlainOwn = "ZinvoUiSans";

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

QString preferColourForProgram(const QString& colourFile) {
    const QFont program = QGuiApplication::font();
    // QFontInfo tells the family actually in use, so a program font requested under an alias also
    // matches when it resolves to DejaVu Sans.
    if (QFontInfo(program).family() != kPlainOriginal) return {};
    QFile colour(colourFile);
    if (!colour.open(QIODevice::ReadOnly)) return {};
    // Mapped, not read: of a file of megabytes, only the character map's
    // pages are touched. Unmapped when the file closes.
    const uchar* bytes = colour.map(0, colour.size());
    if (!bytes) return {};
    // fromRawData() does not copy, so the mapping has to outlive the array. It does: the array
    // ends with this statement, and the file stays open until the function returns.
    const std::map<quint32, quint32> emoji =
        unicodeMap(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), colour.size()));
    if (emoji.empty() || !QFontDatabase::hasFamily(kColour)) return {};
    // Digits, punctuation and the joiners stay with the plain font.
    const auto drop = [&](quint32 c) { return c >= 0x2100 && emoji.count(c) > 0; };
    QString family;
    const QDir folder("/usr/share/fonts/truetype/dejavu");
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                             "DejaVuSans-BoldOblique.ttf"}) {
        QFile f(folder.filePath(face));
        // A face that is not installed is skipped, and the others are still registered.
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray data = withoutCharacters(f.readAll(), drop);
        if (data.isEmpty()) continue;
        rename(data, kPlainOriginal, kPlainOwn);
        // A font that Qt rejects gets the id -1, for which the family list is empty, so family
        // keeps the name from an earlier face.
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(data));
        if (!families.isEmpty()) family = families.first();
    }
    if (family.isEmpty()) return {};
    QFont font = program;
    QStringList order{family, kColour};
    // The former families stay at the end, so characters found in neither of the first two are
    // looked up as before.
    order << (program.families().isEmpty() ? QStringList{program.family()} : program.families());
    font.setFamilies(order);
    QGuiApplication::setFont(font);
    return family;
}

}  // namespace EmojiFont
