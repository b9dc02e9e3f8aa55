#include "games/GameKind.h"

#include "stage/Lang.h"

namespace GameKinds {

const QList<GameKind>& all() {
    static const QList<GameKind> kinds{GameKind::xox, GameKind::daily, GameKind::quiz,
                                       GameKind::draw, GameKind::memory};
    return kinds;
}

QString rawValue(GameKind kind) {
    switch (kind) {
        case GameKind::xox: return "xox";
        case GameKind::daily: return "daily";
        case GameKind::quiz: return "quiz";
        case GameKind::draw: return "draw";
        case GameKind::memory: return "memory";
    }
    return {};
}

std::optional<GameKind> fromRaw(const QString& raw) {
    for (GameKind k : all()) {
        if (rawValue(k) == raw) return k;
    }
    return std::nullopt;
}

QString title(GameKind kind) {
    switch (kind) {
        case GameKind::xox: return "XOX";
        case GameKind::daily: return T("Günün sorusu");
        case GameKind::quiz: return T("Çift testi");
        case GameKind::draw: return T("Hızlı çizim");
        case GameKind::memory: return T("Hafıza kartları");
    }
    return {};
}

QString emoji(GameKind kind) {
    switch (kind) {
        case GameKind::xox: return QString::fromUtf8("\u2B55\uFE0F");
        case GameKind::daily: return QString::fromUtf8("\U0001F4AC");
        case GameKind::quiz: return QString::fromUtf8("\U0001F9E9");
        case GameKind::draw: return QString::fromUtf8("\u270F\uFE0F");
        case GameKind::memory: return QString::fromUtf8("\U0001F0CF");
    }
    return {};
}

}  // namespace GameKinds
