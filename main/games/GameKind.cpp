/*
 * Maps each game to its raw string, texts, icon name and emoji, and raw strings back to games. The
 * raw strings sit in one table that the list, the parsing and the icon names rely on, while title,
 * subtitle and emoji each have a switch. A new game needs a table entry and a case in all three.
 */
#include "games/GameKind.h"

#include "platform/Lang.h"
#include "platform/RawEnum.h"

namespace {

const RawEnum<GameKind>& kinds() {
    static const RawEnum<GameKind> table{{GameKind::xox, "xox"},
                                         {GameKind::daily, "daily"},
                                         {GameKind::quiz, "quiz"},
                                         {GameKind::draw, "draw"},
                                         {GameKind::memory, "memory"}};
    return table;
}

}  // namespace

namespace GameKinds {

const QList<GameKind>& all() {
    return kinds().all();
}
QString rawValue(GameKind kind) {
    return kinds().raw(kind);
}
std::optional<GameKind> fromRaw(const QString& raw) {
    return kinds().parse(raw);
}

QString title(GameKind kind) {
    switch (kind) {
        case GameKind::xox:
            return "XOX";
        case GameKind::daily:
            return T("Günün sorusu");
        case GameKind::quiz:
            return T("Çift testi");
        case GameKind::draw:
            return T("Hızlı çizim");
        case GameKind::memory:
            return T("Hafıza kartları");
    }
    // Reached only by a value outside the enum. Having no default case lets compilers warn when a
    // game is missing above.
    return {};
}

QString subtitle(GameKind kind) {
    switch (kind) {
        case GameKind::xox:
            return T("Klasik üçte üç, sırayla");
        case GameKind::daily:
            return T("İkiniz de cevaplayınca açılır");
        case GameKind::quiz:
            return T("Cevaplar tutarsa karakter kutlar");
        case GameKind::draw:
            return T("5 saniyede çiz, çizimler yan yana");
        case GameKind::memory:
            return T("Karakter kartlarını eşleştir");
    }
    return {};
}

QString icon(GameKind kind) {
    // The quiz gives "game_quiz", so changing a raw string also changes which icon is asked for.
    return "game_" + rawValue(kind);
}

QString emoji(GameKind kind) {
    switch (kind) {
        case GameKind::xox:
            // U+FE0F asks for the coloured emoji form of a character that also has a plain text
            // form.
            return QString::fromUtf8("\u2B55\uFE0F");
        case GameKind::daily:
            return QString::fromUtf8("\U0001F4AC");
        case GameKind::quiz:
            return QString::fromUtf8("\U0001F9E9");
        case GameKind::draw:
            return QString::fromUtf8("\u270F\uFE0F");
        case GameKind::memory:
            return QString::fromUtf8("\U0001F0CF");
    }
    return {};
}

}  // namespace GameKinds
